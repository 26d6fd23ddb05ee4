/*
 * Folds a numeral arriving in pieces into a sign, a bounded digit string, a flag for later nonzero
 * digits and the scanner's state, from which a short numeral of equal value is written at the end.
 * Call reset between tokens, feed the pieces in order, then equivalent. A failure lasts until the
 * next reset, and feed skips the characters after it.
 */
#include "numbers/long_numeral.hpp"

#include "numbers/number_grammar.hpp"
#include "text/unicode_tables.hpp"
#include "text/utf8.hpp"

#include <algorithm>

namespace stddev::tokens {

namespace {
// The decimal exponent written out: beyond it every numeral is an infinity
// or zero.
constexpr std::int64_t written_limit = 1'000'000;
}  // namespace

void long_numeral::reset() {
    started_ = failed_ = negative_ = false;
    scanner_ = numeral_scanner();
    digits_.clear();
    nonzero_beyond_ = false;
}

void long_numeral::take(char32_t c) {
    const int d = unicode::digit_value(c);
    switch (scanner_.take(c, d)) {
    case numeral_scanner::role::significant_digit:
        if (digits_.size() < kept_digits) {
            digits_.push_back(static_cast<char>('0' + d));
        } else if (d != 0) {
            nonzero_beyond_ = true;
        }
        break;
    case numeral_scanner::role::invalid: failed_ = true; break;
    default: break;
    }
}

void long_numeral::feed(std::string_view chars) {
    if (!started_ && !chars.empty()) {
        started_ = true;
        // Only the first nonempty piece can bring the sign; a later one reaches the scanner, which
        // accepts it only right after the exponent mark.
        negative_ = take_sign(chars);
    }
    auto p = reinterpret_cast<const unsigned char*>(chars.data());
    const auto end = p + chars.size();
    while (p < end && !failed_) {
        // The bulk of a long numeral: ASCII digits past those kept.
        if (digits_.size() == kept_digits && scanner_.in_mantissa()) {
            const auto run_end = std::find_if(p, end, [](unsigned char b) { return b < '0' || b > '9'; });
            if (run_end != p) {
                scanner_.take_significant_digits(run_end - p);
                nonzero_beyond_ = nonzero_beyond_ || std::any_of(p, run_end, [](unsigned char b) { return b != '0'; });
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

std::string_view long_numeral::equivalent() {
    if (failed_ || !scanner_.complete()) return {};
    text_.clear();
    if (negative_) text_ += '-';
    // Zero keeps its sign: -0.00e7 becomes -0.
    if (digits_.empty()) {
        text_ += '0';
        return text_;
    }
    // For -00.0012e5 the digits are 12, the scale -2 and the exponent 5, giving -0.12e3.
    const std::int64_t e = std::clamp(scanner_.scale() + scanner_.exponent(), -written_limit, written_limit);
    text_ += "0.";
    text_ += digits_;
    // Lifts the value just above the kept digits, so that an apparent halfway tie rounds away from
    // zero.
    if (nonzero_beyond_) text_ += '1';
    text_ += 'e';
    text_ += std::to_string(e);
    return text_;
}

}  // namespace stddev::tokens
