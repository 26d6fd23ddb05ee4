// Text forms of doubles used by the program's output.
#pragma once

#include <string>

namespace stddev::text {

// `v` in fixed-point notation with exactly six digits after the point,
// correctly rounded from its exact binary value (an exact tie goes to the
// even digit). Never an exponent: 1e300 prints all 301 integer digits.
// NaN of either sign is "nan"; infinities are "inf" and "-inf".
std::string fixed6(double v);

}  // namespace stddev::text
