// The real power on the random operands of random_power_operands.hpp, for
// instruction counts under callgrind (bench/power_instructions).
//   power_calls ml ROUNDS    math_lib's power, ROUNDS times over the pairs
//   power_calls pow ROUNDS   the C library's pow, the same
#include "random_power_operands.hpp"

#include <math_lib/math_lib.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "ml") != 0 && std::strcmp(argv[1], "pow") != 0)) {
        std::fprintf(stderr, "usage: power_calls ml|pow ROUNDS\n");
        return 2;
    }
    const bool library = std::strcmp(argv[1], "ml") == 0;
    const long rounds = std::atol(argv[2]);
    const random_power_operands& p = power_operands();
    double sum = 0.0;
    for (long round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < random_power_operands::count; ++i)
            sum += library ? math_lib::power(math_lib::real{p.x[i]}, p.ny[i]).value : std::pow(p.x[i], p.y[i]);
    }
    std::printf("%g\n", sum);
}
