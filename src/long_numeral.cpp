/*
 * Folds a token's characters, as they stream in, into a sign, a bounded run of significant digits,
 * a scale and an exponent, then writes these out as one short ASCII numeral. The order of calls is
 * reset, feed for each piece, then equivalent. feed counts long digit runs itself and decodes the
 * rest for take, which steps through the grammar and hands digits to take_digit. A break in the
 * grammar sets failed_, which lasts until the next reset.
 */
#include "long_numeral.hpp"

#include "unicode_tables.hpp"
#include "utf8.hpp"

#include <algorithm>

namespace stddev::tokens {

namespace {
// Where the exponent part stops growing: far beyond any that matters, and
// far from overflowing when added to the scale.
constexpr std::uint64_t exponent_limit = 1'000'000'000'000'000;
// The decimal exponent written out: beyond it every numeral is an infinity
// or zero.
constexpr std::int64_t written_limit = 1'000'000;
}  // namespace

void long_numeral::reset() {
    part_ = part::start;
    failed_ = negative_ = after_digit_ = after_underscore_ = after_e_ = false;
    mantissa_digit_ = exponent_digit_ = exponent_negative_ = false;
    exponent_ = 0;
    digits_.clear();
    nonzero_beyond_ = false;
    scale_ = 0;
}

void long_numeral::take_digit(int d) {
    after_digit_ = true;
    after_underscore_ = false;
    after_e_ = false;
    if (part_ == part::exponent_start) part_ = part::exponent;
    if (part_ == part::exponent) {
        exponent_digit_ = true;
        // The limit is tested before the step, so exponent_ stays below 10^16 and fits the signed
        // type equivalent() casts it to.
        if (exponent_ < exponent_limit) exponent_ = exponent_ * 10 + static_cast<std::uint64_t>(d);
        return;
    }
    mantissa_digit_ = true;
    if (digits_.empty() && d == 0) {
        // A leading zero: of the integer part it counts for nothing, of the
        // fraction it moves the first significant digit one place down.
        if (part_ == part::fraction) --scale_;
        return;
    }
    // Counted even when the digit itself is not kept: 120.5 gives the digits 1205 and scale 3,
    // that is 0.1205e3.
    if (part_ == part::integer) ++scale_;
    if (digits_.size() < kept_digits) {
        digits_.push_back(static_cast<char>('0' + d));
    } else if (d != 0) {
        nonzero_beyond_ = true;
    }
}

void long_numeral::take(char32_t c) {
    if (part_ == part::start) {
        part_ = part::integer;
        if (c == U'+' || c == U'-') {
            negative_ = c == U'-';
            return;
        }
    }
    if (const int d = unicode::digit_value(c); d >= 0) {
        take_digit(d);
        return;
    }
    if (c == U'_') {
        // 1__2 fails here, as the first underscore cleared after_digit_.
        if (!after_digit_) failed_ = true;
        after_digit_ = false;
        after_underscore_ = true;
        return;
    }
    // Only a digit or the check above may follow an underscore, so 1_.5 fails.
    if (after_underscore_) {
        failed_ = true;
        return;
    }
    // Saved before it is cleared, since a sign counts only right after the e: 1e-5 passes, 1e5-3
    // fails.
    const bool after_e = after_e_;
    after_digit_ = after_e_ = false;
    if (c == U'.' && part_ == part::integer) {
        part_ = part::fraction;
    } else if ((c == U'e' || c == U'E') && (part_ == part::integer || part_ == part::fraction) && mantissa_digit_) {
        part_ = part::exponent_start;
        after_e_ = true;
    } else if ((c == U'+' || c == U'-') && after_e) {
        exponent_negative_ = c == U'-';
    } else {
        failed_ = true;
    }
}

void long_numeral::feed(std::string_view chars) {
    auto p = reinterpret_cast<const unsigned char*>(chars.data());
    const auto end = p + chars.size();
    while (p < end && !failed_) {
        // The bulk of a long numeral: ASCII digits past those kept.
        if (digits_.size() == kept_digits && part_ != part::exponent && part_ != part::exponent_start) {
            const auto run_end = std::find_if(p, end, [](unsigned char b) { return b < '0' || b > '9'; });
            if (run_end != p) {
                // Does take_digit's work for the whole run: 5000 more integer digits add 5000 to
                // scale_, fraction digits add nothing.
                if (part_ == part::integer) scale_ += run_end - p;
                nonzero_beyond_ = nonzero_beyond_ || std::any_of(p, run_end, [](unsigned char b) { return b != '0'; });
                after_digit_ = true;
                after_underscore_ = after_e_ = false;
                p = run_end;
                continue;
            }
        }
        const utf8::decoded d = utf8::decode(p, end);
        if (!d.valid) {
            failed_ = true;
            break;
        }
        p += d.len;
        take(d.cp);
    }
}

// The result views text_, so the next call overwrites it; reset leaves it alone.
std::string_view long_numeral::equivalent() {
    if (failed_ || after_underscore_ || !mantissa_digit_ || part_ == part::exponent_start ||
        (part_ == part::exponent && !exponent_digit_)) {
        return {};
    }
    text_.clear();
    if (negative_) text_ += '-';
    // Only zeros came: the exponent is ignored but the sign kept, so -0.00e7 gives -0.
    if (digits_.empty()) {
        text_ += '0';
        return text_;
    }
    const auto exponent = static_cast<std::int64_t>(exponent_);
    const std::int64_t scale =
        std::clamp(scale_, -static_cast<std::int64_t>(exponent_limit), static_cast<std::int64_t>(exponent_limit));
    // 0.00123e5 has scale -2 and exponent 5, so e is 3 and the text 0.123e3. With scale clamped
    // first, the sum cannot overflow.
    const std::int64_t e =
        std::clamp(scale + (exponent_negative_ ? -exponent : exponent), -written_limit, written_limit);
    text_ += "0.";
    text_ += digits_;
    // Without this 1, kept digits exactly halfway between two doubles would round as a tie.
    if (nonzero_beyond_) text_ += '1';
    text_ += 'e';
    text_ += std::to_string(e);
    return text_;
}

}  // namespace stddev::tokens
