// A token too long to hold, followed as it streams by: its characters are
// checked against the number grammar as they come, and of a numeral only
// what decides its nearest double is kept, so any length costs the same
// small memory.
//
// The nearest double of a decimal numeral depends only on its first
// significant digits (every point halfway between two doubles has at most
// 768 of them), on whether any later digit is nonzero, and on its decimal
// exponent, which past a few hundred only says infinity or zero. The
// numeral kept is made of exactly those, so parse_number gives it the
// value of the whole token, bit for bit.
#pragma once

#include "numbers/numeral_scanner.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stddev::tokens {

class long_numeral {
public:
    // Significant digits kept; any later digit only counts as zero or not.
    static constexpr std::size_t kept_digits = 800;

    long_numeral() { digits_.reserve(kept_digits); }

    // Starts a new token.
    void reset();

    // The next characters of the token, in order: whole UTF-8 characters
    // or whole invalid subparts, never one cut in two. Cheap once the
    // token is known not to be a number.
    void feed(std::string_view chars);

    // Whether the token can still be a number. A long token is never one
    // of the words (inf, infinity, nan): the first call of feed must bring
    // more than their length.
    bool may_be_number() const { return !failed_; }

    // At the token's end: a plain ASCII numeral of at most a few hundred
    // bytes with the value of the whole token, when the token is a number;
    // an empty text, which is not one, otherwise.
    std::string_view equivalent();

private:
    void take(char32_t c);

    bool started_ = false;  // the sign, if any, is taken
    bool failed_ = false;
    bool negative_ = false;
    numeral_scanner scanner_;
    // The significant digits, from the first nonzero one: the first
    // kept_digits of them, and whether any later one is nonzero.
    std::string digits_;
    bool nonzero_beyond_ = false;
    std::string text_;  // equivalent()'s
};

}  // namespace stddev::tokens
