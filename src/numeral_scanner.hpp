// The numerals of the number grammar (number_grammar.hpp), recognised one
// character at a time: the one place that says where a digit, an
// underscore, the point, the exponent's e and its sign may stand. The
// rewriting of a held token (parse_number), the streaming of a long one
// (long_numeral) and the out-of-range test of the conversion all read
// numerals through it; the plain converters only take a narrower shape and
// decline the rest.
//
// Besides checking the grammar it follows the numeral's scale: the value
// is 0.D times ten to the power of scale() + exponent(), D the digits from
// the first nonzero one.
#pragma once

#include <algorithm>
#include <cstdint>

namespace stddev::tokens {

class numeral_scanner {
public:
    // What a character is to the numeral.
    enum class role {
        leading_zero,       // a zero before the first nonzero digit
        significant_digit,  // a digit of the mantissa from the first nonzero one
        exponent_digit,
        underscore,
        point,
        exponent_mark,  // the e or E
        exponent_sign,
        invalid,  // the text is no numeral, whatever follows
    };

    // The next character `c`, with no sign before the first (that is the
    // caller's), `digit` its decimal digit value or -1 when it is none.
    role take(char32_t c, int digit) {
        if (digit >= 0) return take_digit(digit);
        if (c == U'_') {
            const bool ok = after_digit_;
            after_digit_ = false;
            after_underscore_ = true;
            return ok ? role::underscore : role::invalid;
        }
        if (after_underscore_) return role::invalid;
        const bool after_e = after_e_;
        after_digit_ = after_e_ = false;
        if (c == U'.' && part_ == part::integer) {
            part_ = part::fraction;
            return role::point;
        }
        if ((c == U'e' || c == U'E') && part_ != part::exponent_start && part_ != part::exponent && mantissa_digit_) {
            part_ = part::exponent_start;
            after_e_ = true;
            return role::exponent_mark;
        }
        if ((c == U'+' || c == U'-') && after_e) {
            exponent_negative_ = c == U'-';
            return role::exponent_sign;
        }
        return role::invalid;
    }

    // A run of `count` (at least one) ASCII digits of the mantissa after
    // its first nonzero digit, taken at once: as many significant_digit
    // characters. Only where take would take a digit as one.
    void take_significant_digits(std::int64_t count) {
        after_digit_ = true;
        after_underscore_ = after_e_ = false;
        if (part_ == part::integer) scale_ = std::min(scale_ + count, scale_limit);
    }

    // Whether the characters so far end in the mantissa, before any e.
    bool in_mantissa() const { return part_ == part::integer || part_ == part::fraction; }

    // Whether the characters taken make a whole numeral.
    bool complete() const {
        return mantissa_digit_ && !after_underscore_ && part_ != part::exponent_start &&
               (part_ != part::exponent || exponent_digit_);
    }

    // The count of integer digits from the first significant one, or minus
    // the zeros of the fraction before it; saturating far beyond any
    // exponent that matters.
    std::int64_t scale() const { return scale_; }

    // The exponent part's value, signed; saturating as the scale does.
    std::int64_t exponent() const { return exponent_negative_ ? -exponent_ : exponent_; }

private:
    // Where the scale and the exponent stop growing: far beyond any
    // exponent that matters, and far from overflowing when added.
    static constexpr std::int64_t scale_limit = 1'000'000'000'000'000;

    role take_digit(int d) {
        after_digit_ = true;
        after_underscore_ = after_e_ = false;
        if (part_ == part::exponent_start) part_ = part::exponent;
        if (part_ == part::exponent) {
            exponent_digit_ = true;
            if (exponent_ < scale_limit) exponent_ = exponent_ * 10 + d;
            return role::exponent_digit;
        }
        mantissa_digit_ = true;
        if (!significant_ && d == 0) {
            // Of the integer part it counts for nothing, of the fraction it
            // moves the first significant digit one place down.
            if (part_ == part::fraction) scale_ = std::max(scale_ - 1, -scale_limit);
            return role::leading_zero;
        }
        significant_ = true;
        if (part_ == part::integer) scale_ = std::min(scale_ + 1, scale_limit);
        return role::significant_digit;
    }

    enum class part : std::uint8_t { integer, fraction, exponent_start, exponent } part_ = part::integer;
    bool after_digit_ = false;       // the previous character was a digit
    bool after_underscore_ = false;  // the previous character was an underscore
    bool after_e_ = false;           // the previous character was the exponent's e
    bool mantissa_digit_ = false;    // a digit before the exponent
    bool significant_ = false;       // a nonzero digit before the exponent
    bool exponent_digit_ = false;
    bool exponent_negative_ = false;
    std::int64_t exponent_ = 0;
    std::int64_t scale_ = 0;
};

}  // namespace stddev::tokens
