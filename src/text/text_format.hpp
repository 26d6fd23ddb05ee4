// Text forms of doubles used by the program's output.
#pragma once

#include <cstddef>
#include <string>

namespace stddev::text {

// The most decimals fixed() gives a double: 17 digits after the point
// tell apart any two doubles from 0.1 up.
inline constexpr unsigned max_fixed_digits = 17;

// `v` in fixed-point notation with exactly `digits` digits after the point
// (0 to max_fixed_digits; 0 gives no point), correctly rounded from its
// exact binary value (an exact tie goes to the even digit). Never an
// exponent: 1e300 prints all 301 integer digits. NaN of either sign is
// "nan"; infinities are "inf" and "-inf".
std::string fixed(double v, unsigned digits);

// fixed() with six digits, the program's result text.
inline std::string fixed6(double v) { return fixed(v, 6); }

// `v` as the fewest decimal digits that read back to the same double, laid
// out as Python's repr: fixed notation when the decimal exponent lies from
// -4 to 15, with at least one digit after the point ("1000000000000000.0",
// "0.0001"); otherwise the digits with a point only between a first and
// further digits, "e", the exponent's sign and at least two exponent digits
// ("9.999e-05", "1e+16", "5e-324"). A negative value, -0.0 included, starts
// with "-". NaN of either sign is "nan"; infinities are "inf" and "-inf".
std::string shortest(double v);

// The longest text shortest() gives, in bytes.
inline constexpr std::size_t shortest_max = 24;

// Same, written to `out`, which has room for shortest_max bytes; gives the
// end of the text. Allocates nothing.
char* shortest(char* out, double v) noexcept;

}  // namespace stddev::text
