// How the bytes of a token become its double: a ladder of converters, each
// a fast path for a narrower shape than the next, which declines (gives
// false for) what is not its own so that the next rung takes it. In order:
//
//   1. common_shape_avx2 (plain_numeral_avx2.hpp), the AVX2 loop's: an
//      optional sign, 1 to 19 digits with one point among them at most, no
//      exponent; the bytes checked and the digits gathered in one register,
//      the value from the first product with the power of five, a value
//      that product leaves in doubt declined.
//   2. common_shape (plain_numeral.hpp), the other loops': integers of at
//      most eight digits, and fewer than eight digits before a point with
//      at most 19 in all; no call, for the loops.
//   3. plain_shape (plain_numeral.hpp): rung 2, then any ASCII numeral of
//      at most 64 bytes and 19 significant digits, exponents and leading
//      zeros included, whose double is normal or zero and sure (Clinger, or
//      Eisel and Lemire with the whole product).
//   4. general_numeral (here): any ASCII numeral, by fast_float, a
//      magnitude out of range giving an infinity or zero.
//
// The scan loops (token_scan.cpp) climb it from their first rung. A token
// that no rung takes is no plain numeral: parse_number (number_grammar.hpp)
// decides it by the whole grammar (the words, underscores, digits of other
// scripts), which numeral_scanner.hpp spells out, and long_numeral.hpp
// follows a token too long to hold.
//
// Also here, for every rung and reader: the sign rule and the ASCII
// whitespace.
#pragma once

#include <fast_float/fast_float.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <system_error>

namespace stddev::tokens {

// The sign of a number: at most one '+' or '-' before it; what follows must
// not be a sign.
struct numeral_sign {
    bool negative;
    std::size_t length;  // 1 with a sign, 0 without
};

// The sign that the byte `c` at a number's start makes. Without a branch:
// half the values of a typical input are negative, in no order a predictor
// could learn.
[[gnu::always_inline]] constexpr numeral_sign sign_of(char c) {
    const bool negative = c == '-';
    return {negative, negative || c == '+' ? std::size_t{1} : std::size_t{0}};
}

// The same for a text: its sign comes off `text`; true when it was '-'.
constexpr bool take_sign(std::string_view& text) {
    if (text.empty()) return false;
    const numeral_sign s = sign_of(text[0]);
    text.remove_prefix(s.length);
    return s.negative;
}

// ASCII whitespace, which separates tokens: tab to carriage return, the
// information separators, space.
constexpr std::array<bool, 256> ascii_spaces = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    return t;
}();

constexpr bool is_ascii_space(unsigned char c) { return ascii_spaces[c]; }

namespace detail {
// The value of a numeral, with no sign or a '-', whose magnitude lies beyond
// the doubles: an infinity when too large, zero when too small.
double out_of_range_value(std::string_view numeral);
}  // namespace detail

// Rung 4: the ASCII numeral without sign that is all of [first, last), its
// sign `negative`, converted to the nearest double as std::from_chars does
// in its general format, a magnitude out of range becoming an infinity or
// zero. False when it is no numeral.
inline bool general_numeral(const char* first, const char* last, bool negative, double& v) {
    // fast_float would take a word (inf, nan) or a second '-'.
    if (first == last || !((*first >= '0' && *first <= '9') || *first == '.')) return false;
    const fast_float::from_chars_result r = fast_float::from_chars(first, last, v);
    // fast_float gives an infinity or zero for a magnitude out of range with
    // no error; a release that reports the range instead gets them here.
    if (r.ec == std::errc::result_out_of_range) {
        v = detail::out_of_range_value(std::string_view(first, static_cast<std::size_t>(r.ptr - first)));
    } else if (r.ec != std::errc()) {
        return false;
    }
    if (r.ptr != last) return false;
    if (negative) v = -v;
    return true;
}

}  // namespace stddev::tokens
