// Uses math_lib as any other program would: exact integers where both
// operands are integers, reals otherwise, the marker of root, and an error.
#include <math_lib/math_lib.hpp>

#include <iostream>

int main() {
    namespace ml = math_lib;

    std::cout << "factorial(25) = " << ml::to_string(ml::factorial(25)) << '\n';
    std::cout << "power(2, 100) = " << ml::to_string(ml::power(2, 100)) << '\n';
    std::cout << "power(2.0, 0.5) = " << ml::to_string(ml::power(2.0, 0.5)) << '\n';
    std::cout << "root(3, -27.0) = " << ml::to_string(ml::root(3, -27.0)) << '\n';
    // No real square root of a negative number: the marker, not an error.
    std::cout << "root(2, -4.0) = " << ml::to_string(ml::root(2, -4.0)) << '\n';

    try {
        ml::factorial(-1);
        std::cout << "factorial(-1) did not fail\n";
        return 1;
    } catch (const ml::invalid_value& e) {
        std::cout << "factorial(-1) fails: " << e.what() << '\n';
    }
    try {
        ml::div(1, 0);
        std::cout << "div(1, 0) did not fail\n";
        return 1;
    } catch (const ml::error& e) {
        std::cout << "div(1, 0) fails: " << e.what() << '\n';
    }
    return 0;
}
