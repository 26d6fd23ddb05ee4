/*
 * Prints the factorial of 25, using math_lib's public header alone.
 */
#include <math_lib/math_lib.hpp>

#include <iostream>

int main() { std::cout << math_lib::to_string(math_lib::factorial(math_lib::Number(25))) << '\n'; }
