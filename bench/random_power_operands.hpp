// The random operands on which the real power is measured against the C
// library's pow: base uniform in [0.001, 100], exponent uniform in
// [-50, 50], 1024 pairs from a fixed seed.
#pragma once

#include <math_lib/math_lib.hpp>

#include <cstddef>
#include <random>
#include <vector>

struct random_power_operands {
    static constexpr std::size_t count = 1024;  // a power of two: the index wraps by a mask
    std::vector<double> x, y;
    std::vector<math_lib::Number> ny;  // y as Numbers
};

inline const random_power_operands& power_operands() {
    static const random_power_operands pairs = [] {
        random_power_operands p;
        std::mt19937_64 rng(21);
        std::uniform_real_distribution<double> base(0.001, 100.0);
        std::uniform_real_distribution<double> exponent(-50.0, 50.0);
        for (std::size_t i = 0; i < random_power_operands::count; ++i) {
            p.x.push_back(base(rng));
            p.y.push_back(exponent(rng));
            p.ny.emplace_back(p.y.back());
        }
        return p;
    }();
    return pairs;
}
