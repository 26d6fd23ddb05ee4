// The numeral converter of the AVX2 loop, for the common shape (an
// optional sign, at most 19 digits with at most one point among them, no
// exponent): the token's bytes are checked and its digits gathered in one
// 32-byte register, the point left out and the digits moved to the right
// end, then turned into four numbers of eight digits by two multiply-adds
// of neighbours, a pack and one more multiply-add. The nearest double
// always comes from the 128-bit power of five, whatever the digits: one way
// for every token, so no branch on the number of digits or on which method
// applies. What it declines goes to convert_plain_numeral.
//
// Only for x86-64, and only to be called where the processor has AVX2.
#pragma once

#include "plain_numeral.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

namespace stddev::tokens {

// How many bytes from a token's first byte convert_plain_numeral_avx2 may
// read (more than the padding after the token that the other converter
// reads, for tokens this short).
inline constexpr std::size_t plain_numeral_avx2_reach = 33;

namespace detail {

// The value of the digits of a numeral of the shape above, without its
// sign, that starts at p and is `length` bytes long (1 to 20), with the
// number of its fraction digits; false when it is not of the shape.
[[gnu::target("avx2"), gnu::always_inline]] inline bool gather_digits_avx2(const char* p, std::uint32_t length,
                                                                           std::uint64_t& w, int& fraction) {
    const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i values = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
    const auto digit_bits = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values)));
    const auto point_bits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(text, _mm256_set1_epi8('.'))));
    const std::uint32_t token = (std::uint32_t{1} << length) - 1;
    const std::uint32_t point = point_bits & token;
    const std::uint32_t digits = length - (point != 0 ? 1 : 0);
    // Only digits and one point at most, one to 19 digits.
    if (((token & ~(digit_bits | point)) | (point & (point - 1))) != 0 || digits - 1 >= 19) return false;
    const auto at = static_cast<std::uint32_t>(std::countr_zero(point | (std::uint32_t{1} << length)));
    fraction = static_cast<int>(digits - at);

    // Byte j of the result is digit j - 32 + digits, the digits right-
    // aligned: the index of its byte in the text is one more from the
    // point on, and an index below zero leaves the byte zero. The shuffle
    // stays within each half of the register, so each half of the text is
    // placed in both halves and the two shuffles are merged.
    const __m256i j = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    __m256i index = _mm256_add_epi8(j, _mm256_set1_epi8(static_cast<char>(digits - 32)));
    index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(index, _mm256_set1_epi8(static_cast<char>(at - 1))));
    const __m256i zero_char = _mm256_set1_epi8('0');
    const __m256i low = _mm256_sub_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), zero_char);
    const __m256i high = _mm256_sub_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))), zero_char);
    const __m256i from_low =
        _mm256_shuffle_epi8(low, _mm256_or_si256(index, _mm256_cmpgt_epi8(index, _mm256_set1_epi8(15))));
    const __m256i from_high = _mm256_shuffle_epi8(high, _mm256_sub_epi8(index, _mm256_set1_epi8(16)));
    const __m256i aligned = _mm256_or_si256(from_low, from_high);

    // Pairs of digits, groups of four, groups of eight: bytes 8 to 15, 16
    // to 23 and 24 to 31 give the three numbers that make up w.
    const __m256i pairs = _mm256_maddubs_epi16(aligned, _mm256_set1_epi16(0x010A));
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    const __m256i packed = _mm256_packus_epi32(fours, fours);
    const __m256i eights = _mm256_madd_epi16(packed, _mm256_set1_epi32(0x00012710));
    const auto top = static_cast<std::uint64_t>(_mm_extract_epi32(_mm256_castsi256_si128(eights), 1));
    const auto rest = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(eights, 1)));
    w = top * 10'000'000'000'000'000 + (rest & 0xFFFF'FFFF) * 100'000'000 + (rest >> 32);
    return true;
}

}  // namespace detail

// The same as convert_common_numeral for the shape above, with
// plain_numeral_avx2_reach bytes from `first` readable as well as the
// padding after `last`. No call: the part for the fast loop.
[[gnu::target("avx2"), gnu::always_inline]] inline bool convert_common_numeral_avx2(const char* first,
                                                                                    const char* last, double& v) {
    using namespace detail;
    const char c = *first;
    const bool negative = c == '-';
    const char* const p = first + (negative || c == '+' ? 1 : 0);
    const auto length = static_cast<std::uint32_t>(last - p);
    std::uint64_t w;
    int fraction;
    return first < last && length - 1 < 20 && gather_digits_avx2(p, length, w, fraction) && w != 0 &&
           nearest_by_product(w, -fraction, static_cast<std::uint64_t>(negative) << 63, v);
}

// The same as convert_plain_numeral, with the same bytes readable.
[[gnu::target("avx2")]] inline bool convert_plain_numeral_avx2(const char* first, const char* last, double& v) {
    return convert_common_numeral_avx2(first, last, v) || convert_plain_numeral(first, last, v);
}

}  // namespace stddev::tokens

#endif
