// Powers of five as 128-bit significands, for the numeral converter:
// entry q - pow5_min is T(q) = floor(5^q * 2^(127 - floor(log2(5^q)))), so
// that 2^127 <= T(q) < 2^128 and T(q) is at most 1 below the exact scaled
// power (exact for 0 <= q <= 55). tools/gen_pow5_table.py writes the table.
#pragma once

#include <cstdint>

namespace stddev::tokens::detail {

inline constexpr int pow5_min = -342;
inline constexpr int pow5_max = 308;

struct pow5_entry {
    std::uint64_t hi;  // the upper 64 bits of T(q)
    std::uint64_t lo;  // the lower 64 bits
};

extern const pow5_entry pow5_table[pow5_max - pow5_min + 1];

// floor(log2(5^q)) for q in [pow5_min, pow5_max] (the generator checks the
// formula over that range). Needs >> of a negative value to shift in ones,
// as C++20 defines it.
constexpr int floor_log2_pow5(int q) { return (q * 152170) >> 16; }

}  // namespace stddev::tokens::detail
