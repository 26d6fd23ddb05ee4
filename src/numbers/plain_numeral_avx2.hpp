// Rung 1 of the conversion ladder (conversion_ladder.hpp), the AVX2
// loop's numeral converter, for the common shape (an optional sign, at
// most 19 digits with at most one point among them, no exponent): the
// token's bytes are checked and its digits gathered in one 32-byte
// register, the point left out and the digits moved to the right end,
// then turned into three numbers of eight digits by two multiply-adds of
// neighbours, a pack and one more multiply-add. The nearest double
// always comes from the 128-bit power of five, whatever the digits: one
// way for every token, so no branch on the number of digits or on which
// method applies. What it declines goes to the next rungs.
//
// Only for x86-64, and only to be called where the processor has AVX2.
#pragma once

#include "numbers/plain_numeral.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

namespace stddev::tokens {

// How many bytes before a token's end common_shape_avx2 reads.
inline constexpr std::size_t plain_numeral_avx2_reach = 33;

namespace detail {

// Whether a token's bytes (the bits of `token`) are digits with one point
// among them at most, from the bits of its digits and of its points.
template <class Mask>
constexpr bool digits_and_one_point(Mask token, Mask digit, Mask token_points) {
    return ((token & ~(digit | token_points)) | (token_points & (token_points - 1))) == 0;
}

// The 32 bytes that end at p: the lowest byte is p[-32].
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::always_inline]] inline __m256i load_before(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 32));
}

// The number of the `digits` digits (1 to 19) that end at `last`, one
// point among them or none: the point's byte counted from 32 bytes before
// `last` in `at` (never below the first digit), or 0 when there is none.
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::always_inline]] inline std::uint64_t digits_value_avx2(const char* last,
                                                                                                  std::uint32_t digits,
                                                                                                  std::uint32_t at) {
    // The digits right-aligned, the point left out: the bytes after it as
    // they lie, those up to it from the 32 bytes one byte further on, none
    // below the first digit.
    const __m256i zero_char = _mm256_set1_epi8('0');
    const __m256i values = _mm256_sub_epi8(load_before(last), zero_char);
    const __m256i shifted = _mm256_sub_epi8(load_before(last - 1), zero_char);
    const __m256i j = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                       23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i after_point = _mm256_cmpgt_epi8(j, _mm256_set1_epi8(static_cast<char>(at)));
    const __m256i in_numeral = _mm256_cmpgt_epi8(j, _mm256_set1_epi8(static_cast<char>(31 - digits)));
    const __m256i aligned = _mm256_and_si256(_mm256_blendv_epi8(shifted, values, after_point), in_numeral);

    // Pairs of digits, groups of four, groups of eight: bytes 8 to 15, 16
    // to 23 and 24 to 31 give the three numbers that make up the value.
    const __m256i pairs = _mm256_maddubs_epi16(aligned, _mm256_set1_epi16(0x010A));
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    const __m256i packed = _mm256_packus_epi32(fours, fours);
    const __m256i eights = _mm256_madd_epi16(packed, _mm256_set1_epi32(0x00012710));
    const auto top = static_cast<std::uint64_t>(_mm_extract_epi32(_mm256_castsi256_si128(eights), 1));
    const auto rest = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(eights, 1)));
    return top * 10'000'000'000'000'000 + (rest & 0xFFFF'FFFF) * 100'000'000 + (rest >> 32);
}

// The nearest double to w * 10^q (-19 <= q <= 0), sign bit `sign`, from
// the first partial product alone; false where that leaves it in doubt, a
// case for nearest_double. Zero without a branch: its product is zero.
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::always_inline]] inline bool nearest_by_first_product(std::uint64_t w, int q,
                                                                                                std::uint64_t sign,
                                                                                                double& v) {
    // As in nearest_by_product, whose reasoning this follows.
    const pow5_entry& t = pow5_table[q - pow5_min];
    const int l = std::countl_zero(w | 1);
    const uint128 first = uint128{w << l} * t.hi;
    const auto hi = static_cast<std::uint64_t>(first >> 64);
    const auto top = static_cast<int>(hi >> 63);
    const int half_at = 9 + top;
    const std::uint64_t half = std::uint64_t{1} << half_at;
    const std::uint64_t below = hi & ((half << 1) - 1);
    if (below + 2 - half <= 2) return false;
    // Rounded to 53 bits; a carry to 2^53 moves into the exponent when the
    // significand is added to it, its leading bit included.
    const std::uint64_t m = ((hi >> half_at) + 1) >> 1;
    const int e = 63 + top + floor_log2_pow5(q) + q - l;
    const std::uint64_t bits = (static_cast<std::uint64_t>(e + 1022) << 52) + m;
    v = std::bit_cast<double>((w != 0 ? bits : 0) | sign);
    return true;
}

}  // namespace detail

// The value of a numeral of the shape above whose bytes are already
// checked: `digits` digits (1 to 19) that end at `last`, the point's byte
// `at` and `fraction` as digits_value_avx2 and nearest_by_first_product
// take them. False when the value is in doubt. No call: for the fast loop.
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::always_inline]] inline bool checked_common_shape_avx2(
    const char* last, std::uint32_t digits, std::uint32_t at, std::uint32_t fraction, bool negative, double& v) {
    using namespace detail;
    return nearest_by_first_product(digits_value_avx2(last, digits, at), -static_cast<int>(fraction),
                                    static_cast<std::uint64_t>(negative) << 63, v);
}

// The same as common_shape for the shape above, reading only the
// plain_numeral_avx2_reach bytes before `last`.
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::always_inline]] inline bool common_shape_avx2(const char* first,
                                                                                         const char* last, double& v) {
    using namespace detail;
    const auto size = static_cast<std::size_t>(last - first);
    if (size - 1 >= 21) return false;
    const numeral_sign sign = sign_of(*first);
    const auto length = static_cast<std::uint32_t>(size - sign.length);
    if (length - 1 >= 20) return false;
    // The token is the top `length` bytes of the 32 that end at `last`.
    const __m256i text = load_before(last);
    const __m256i values = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
    const auto digit_bits = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values)));
    const auto point_bits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(text, _mm256_set1_epi8('.'))));
    const std::uint32_t token = ~std::uint32_t{0} << (32 - length);
    const std::uint32_t point = point_bits & token;
    const std::uint32_t digits = length - (point != 0 ? 1 : 0);
    // Only digits and one point at most, one to 19 digits.
    if (!digits_and_one_point(token, digit_bits, point) || digits - 1 >= 19) return false;
    // The point's byte, or 0 when there is none (32 & 31).
    const std::uint32_t at = _tzcnt_u32(point) & 31;
    return checked_common_shape_avx2(last, digits, at, point != 0 ? 31 - at : 0, sign.negative, v);
}

}  // namespace stddev::tokens

#endif
