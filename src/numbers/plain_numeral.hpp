// Rungs 2 and 3 of the conversion ladder (conversion_ladder.hpp), for the
// numerals that make up nearly every input: an optional sign, ASCII digits
// with an optional point and fraction, an optional exponent, at most 19
// digits from the first nonzero one. Rung 2, the common shapes, gathers
// digits eight at a time; rung 3 reads any such numeral through
// numeral_scanner. The nearest double comes from one IEEE operation when
// the digits and the power of ten are both exact doubles (Clinger), and
// otherwise from the digits times a 128-bit power of five (Eisel and
// Lemire), where the error of the truncated product is bounded and a
// result that bound leaves in doubt is declined rather than guessed.
// Whatever it declines (other shapes, more digits, subnormal or infinite
// results, doubt) the caller converts the general way.
//
// Inline, for the batch reader's fast loop.
#pragma once

#include "numbers/conversion_ladder.hpp"
#include "numbers/pow5_table.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace stddev::tokens {

// The longest token the converter takes; longer ones it declines.
inline constexpr std::size_t plain_numeral_max_length = 64;

// How many bytes after a token plain_shape may read.
inline constexpr std::size_t plain_numeral_padding = 8;

// When the whole token [first, last) is a numeral of the shape above whose
// nearest double is normal or zero: that double in `v`, true. Otherwise
// false, `v` unspecified. The plain_numeral_padding bytes after `last` must
// be readable; their values do not matter.
inline bool plain_shape(const char* first, const char* last, double& v);

// The same for the common shapes only, false for the others: an integer of
// at most eight digits, or fewer than eight digits before a point and at
// most 19 in all, with no exponent. The part with no call, for the fast
// loop.
inline bool common_shape(const char* first, const char* last, double& v);

// The same for a token after which nothing may be read.
bool plain_shape_unpadded(const char* first, const char* last, double& v);

namespace detail {

// The nearest double to (-1)^negative * w * 10^q when it is normal or zero
// and the fast methods are sure of it; false otherwise.
inline bool nearest_double(std::uint64_t w, int q, bool negative, double& v);

__extension__ using uint128 = unsigned __int128;

inline constexpr std::uint64_t pow10_u64[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

// The powers of ten that doubles hold exactly.
inline constexpr double pow10_exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline constexpr std::uint64_t ascii_zeros = 0x3030303030303030;

// Eight bytes from p, the first in the lowest byte.
inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// A high bit in each byte of v that is no ASCII digit, and perhaps in some
// after it: carries and borrows only run upwards, from a byte that is no
// digit, so the lowest byte flagged is always the first that is no digit.
inline std::uint64_t not_digits(std::uint64_t v) {
    return ((v + 0x4646464646464646) | (v - ascii_zeros)) & 0x8080808080808080;
}

// How many of the eight bytes of v, from the lowest, are digits before the
// first that is not.
inline unsigned leading_digits(std::uint64_t v) {
    const std::uint64_t flagged = not_digits(v);
    return flagged == 0 ? 8 : static_cast<unsigned>(std::countr_zero(flagged)) / 8;
}

// The bytes below byte n (n < 8).
inline std::uint64_t low_bytes(unsigned n) { return (std::uint64_t{1} << (8 * n)) - 1; }

// The number of eight digit values, one a byte, the lowest byte the most
// significant digit: pairs of digits first, then pairs of pairs, each in
// one multiplication.
inline std::uint64_t eight_digits(std::uint64_t d) {
    d = d * 10 + (d >> 8);                                       // byte 2k: the pair of digits 2k and 2k + 1
    const std::uint64_t outer = d & 0x000000FF000000FF;          // pairs 0 and 2
    const std::uint64_t inner = (d >> 16) & 0x000000FF000000FF;  // pairs 1 and 3
    return (outer * (100 + (std::uint64_t{1'000'000} << 32)) + inner * (1 + (std::uint64_t{10'000} << 32))) >> 32;
}

// The number of the first n (1 to 8) digits of v: moved to the top bytes,
// zeros below them.
inline std::uint64_t first_digits(std::uint64_t v, unsigned n) {
    return eight_digits((v - ascii_zeros) << (8 * (8 - n)));
}

// Appends the `count` bytes at p to w when they are all digits (false when
// not). Reads eight bytes at a time, so up to seven after them.
inline bool append_digits(const char* p, std::size_t count, std::uint64_t& w) {
    for (; count >= 8; p += 8, count -= 8) {
        const std::uint64_t v = load8(p);
        if (not_digits(v) != 0) return false;
        w = w * pow10_u64[8] + eight_digits(v - ascii_zeros);
    }
    if (count == 0) return true;
    const auto n = static_cast<unsigned>(count);
    const std::uint64_t v = load8(p);
    if ((not_digits(v) & low_bytes(n)) != 0) return false;
    w = w * pow10_u64[n] + first_digits(v, n);
    return true;
}

// Any numeral of the shape, exponents and leading zeros included, its sign
// already taken off.
bool plain_shape_unsigned(const char* p, const char* last, bool negative, double& v);

// The nearest double to w * 10^q (w not zero), its sign bit `sign`, by the
// product with the power of five, when normal and sure; false otherwise.
[[gnu::always_inline]] inline bool nearest_by_product(std::uint64_t w, int q, std::uint64_t sign, double& v) {
    if (q < pow5_min || q > pow5_max) return false;

    // w * 10^q = W * 2^-l * F * 2^(q + b - 127), with W = w << l in
    // [2^63, 2^64), F the exact scaled 5^q and T its table entry, T <= F <
    // T + 1. With U the top 128 bits of the 192-bit W * T, the exact
    // W * F / 2^64 lies in [U, U + 2); from the first partial product alone,
    // U1 = W * T.hi, it lies in [U1, U1 + 2^64 + 1).
    const pow5_entry& t = pow5_table[q - pow5_min];
    const int l = std::countl_zero(w);
    const std::uint64_t W = w << l;
    const uint128 first = uint128{W} * t.hi;
    std::uint64_t hi = static_cast<std::uint64_t>(first >> 64);
    std::uint64_t lo = static_cast<std::uint64_t>(first);
    // U's top bit is bit 127 or 126 (top 1 or 0). The 53 bits kept are
    // hi's from there down; the rounding bit is bit `half_at` of hi.
    int top = static_cast<int>(hi >> 63);
    int half_at = 9 + top;
    std::uint64_t half = std::uint64_t{1} << half_at;
    std::uint64_t below = hi & ((half << 1) - 1);  // the bits under the kept ones
    // In units of 2^64 the exact value lies in [hi, hi + 3): doubt when a
    // midpoint between two doubles (below == half) is within that reach.
    if (below + 2 - half <= 2) {
        const uint128 second = uint128{W} * t.lo;
        const auto carry_in = static_cast<std::uint64_t>(second >> 64);
        lo += carry_in;
        hi += lo < carry_in ? 1 : 0;  // now hi:lo is U
        top = static_cast<int>(hi >> 63);
        half_at = 9 + top;
        half = std::uint64_t{1} << half_at;
        below = hi & ((half << 1) - 1);
        // [U, U + 2) holds a midpoint only when U is one or one below it.
        if ((below == half && lo == 0) || (below == half - 1 && lo == ~std::uint64_t{0})) return false;
    }
    // No midpoint within reach: at or above one rounds up, below it down.
    std::uint64_t m = hi >> (half_at + 1);
    if (below >= half) ++m;
    int e = 63 + top + floor_log2_pow5(q) + q - l;  // the binary exponent of m's leading bit
    if (m == (std::uint64_t{1} << 53)) {
        m >>= 1;
        ++e;
    }
    if (e < -1022 || e > 1023) return false;  // subnormal or infinite: not this method's
    const auto biased = static_cast<std::uint64_t>(e + 1023);
    v = std::bit_cast<double>(sign | biased << 52 | (m & ((std::uint64_t{1} << 52) - 1)));
    return true;
}

[[gnu::always_inline]] inline bool nearest_double(std::uint64_t w, int q, bool negative, double& v) {
    // Clinger: w and 10^|q| are exact doubles, so one operation rounds once.
    // The sign bit, set without a branch: half the values of a typical
    // input are negative, in no order a predictor could learn.
    const std::uint64_t sign = static_cast<std::uint64_t>(negative) << 63;
    if (q >= -22 && q <= 22 && w <= (std::uint64_t{1} << 53)) {
        const double d = static_cast<double>(w);
        const double r = q < 0 ? d / pow10_exact[-q] : d * pow10_exact[q];
        v = std::bit_cast<double>(std::bit_cast<std::uint64_t>(r) | sign);
        return true;
    }
    if (w == 0) {
        v = std::bit_cast<double>(sign);
        return true;
    }
    return nearest_by_product(w, q, sign, v);
}

}  // namespace detail

[[gnu::always_inline]] inline bool common_shape(const char* first, const char* last, double& v) {
    using namespace detail;
    if (first >= last) return false;
    const auto [negative, sign_length] = sign_of(*first);
    const char* const p = first + sign_length;
    const auto length = static_cast<std::size_t>(last - p);
    const std::uint64_t head = load8(p);
    const unsigned k = leading_digits(head);  // may count bytes past the token
    if (k < length) {
        // Fewer than eight integer digits, a point, and fraction digits to
        // the end, 19 digits at most. The digits are taken as one run, the
        // point left out: the first eight from the bytes before the point
        // and those after it, the rest as they lie.
        if (k < 8 && p[k] == '.' && length >= 2 && length <= 20) {
            const std::size_t digits = length - 1;
            const auto fraction = static_cast<int>(digits - k);
            const std::uint64_t before = low_bytes(k);
            const std::uint64_t run = (head & before) | (load8(p + 1) & ~before);
            if (digits < 8) {
                const auto n = static_cast<unsigned>(digits);
                if ((not_digits(run) & low_bytes(n)) == 0)
                    return nearest_double(first_digits(run, n), -fraction, negative, v);
            } else if (not_digits(run) == 0) {
                std::uint64_t w = eight_digits(run - ascii_zeros);
                if (append_digits(p + 9, digits - 8, w)) return nearest_double(w, -fraction, negative, v);
            }
        }
    } else if (length != 0 && length <= 8) {
        // An integer of at most eight digits.
        return nearest_double(first_digits(head, static_cast<unsigned>(length)), 0, negative, v);
    }
    return false;
}

inline bool plain_shape(const char* first, const char* last, double& v) {
    if (common_shape(first, last, v)) return true;
    if (first >= last || static_cast<std::size_t>(last - first) > plain_numeral_max_length) return false;
    const numeral_sign sign = sign_of(*first);
    return detail::plain_shape_unsigned(first + sign.length, last, sign.negative, v);
}

}  // namespace stddev::tokens
