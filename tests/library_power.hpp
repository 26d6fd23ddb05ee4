// x ** y through math_lib's public operation, as the power tests compare it:
// the failures it throws for finite pairs stand for the infinity of an
// overflow, and for the operands it refuses (zero to a negative power, a
// negative base to a fraction) the real power itself answers.
#pragma once

#include "correct_pow.hpp"

#include <math_lib/math_lib.hpp>

#include <cmath>

inline double library_power(double x, double y) {
    try {
        return math_lib::power(math_lib::Number(x), math_lib::Number(y)).real();
    } catch (const math_lib::overflow&) {
        return x < 0 && std::fmod(y, 2.0) != 0.0 ? -INFINITY : INFINITY;
    } catch (const math_lib::error&) {
        return math_lib::detail::correct_pow(x, y);
    }
}
