// The correctly rounded real power of math_lib: inside the library only (the
// public header does not include it); tests and tools include it to reach
// the paths one by one.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

namespace math_lib::detail {

// x ** y under the C99 / IEEE 754 pow rules for the special operands, and
// for every other pair the double nearest to the exact value, ties to even
// (an infinity beyond the range of doubles, a zero or subnormal below it).
// The same bits on every platform: only IEEE double operations, integer
// arithmetic and Boost.Multiprecision, no C library function.
double correct_pow(double x, double y);

// The operands of the common case, in two comparisons: x normal and > 0,
// 2^-64 <= |y| < 2^63 (NaNs and infinities fail).
inline bool common_pow_operands(double x, double y) {
    const auto x_bits = std::bit_cast<std::uint64_t>(x);
    const auto y_exponent = (std::bit_cast<std::uint64_t>(y) >> 52) & 0x7FF;
    return x_bits - 0x0010000000000000u < 0x7FE0000000000000u && y_exponent - (1023 - 64) < 127;
}
// correct_pow for operands that pass common_pow_operands.
double correct_pow_common(double x, double y);

// The paths of correct_pow for finite x > 0 other than 1 and finite y other
// than 0 with |y| < 2^63; each gives either the correctly rounded result
// or nothing.
// The fast path: nothing when the result lies too close to a rounding
// boundary for its error bound to decide: a quick pass (pow_quick alone,
// which gives nothing also for operands outside common_pow_operands), then
// a precise one.
std::optional<double> pow_quick(double x, double y);
std::optional<double> pow_fast(double x, double y);
// The results that are exact dyadic numbers of at most 64 bits: every
// double and every midpoint between two doubles that x ** y can be.
std::optional<double> pow_exact(double x, double y);
// The accurate path: multiple precision, with more bits until the rounding
// is decided. A midpoint never is, so pow_exact goes first; past 4096 bits
// it gives the nearest double to its estimate.
double pow_accurate(double x, double y);

}  // namespace math_lib::detail
