#include "number_grammar.hpp"

#include "unicode_tables.hpp"
#include "utf8.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace stddev::tokens {

namespace {

// Whether a numeral that the conversion found out of range is too large
// (rather than too small): the sign of its decimal exponent decides, since
// out-of-range magnitudes lie beyond 1e308 or below 1e-323.
bool out_of_range_is_large(std::string_view numeral) {
    std::size_t i = 0;
    std::int64_t position = 0;  // decimal exponent of the first significant digit, before the exponent part
    bool found = false;
    std::int64_t int_digits = 0;
    while (i < numeral.size() && numeral[i] >= '0' && numeral[i] <= '9') {
        if (found || numeral[i] != '0') {
            found = true;
            ++int_digits;
        }
        ++i;
    }
    if (found) {
        position = int_digits - 1;
    } else if (i < numeral.size() && numeral[i] == '.') {
        ++i;
        std::int64_t zeros = 0;
        while (i < numeral.size() && numeral[i] == '0') ++zeros, ++i;
        position = -(zeros + 1);
    }
    while (i < numeral.size() && numeral[i] != 'e' && numeral[i] != 'E') ++i;
    std::int64_t exponent = 0;
    if (i < numeral.size()) {
        ++i;
        bool negative = false;
        if (i < numeral.size() && (numeral[i] == '+' || numeral[i] == '-')) negative = numeral[i++] == '-';
        for (; i < numeral.size(); ++i) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (numeral[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return position + exponent > 0;
}

// Converts an ASCII numeral without sign, which must be all of `numeral`.
std::optional<double> convert_numeral(std::string_view numeral, bool negative) {
    // The conversion takes a leading '-' of its own: a second sign is refused here.
    if (numeral.empty() || numeral[0] == '-') return std::nullopt;
    double v = 0;
    const char* last = numeral.data() + numeral.size();
    if (convert_prefix(numeral.data(), last, v) != last) return std::nullopt;
    return negative ? -v : v;
}

// Rewrites a numeral with digits of any script and underscores into plain
// ASCII in `out`, checking the grammar on the way. False when it is not a
// numeral.
bool normalize_numeral(std::string_view body, std::string& out) {
    out.clear();
    enum { integer_part, fraction, exponent_start, exponent } part = integer_part;
    std::size_t mantissa_digits = 0, exponent_digits = 0;
    bool after_digit = false;       // the previous character was a digit
    bool after_underscore = false;  // the previous character was an underscore
    auto p = reinterpret_cast<const unsigned char*>(body.data());
    auto end = p + body.size();
    while (p < end) {
        utf8::decoded d = utf8::decode(p, end);
        if (!d.valid) return false;
        p += d.len;
        const char32_t c = d.cp;
        int digit = unicode::digit_value(c);
        if (digit >= 0) {
            out.push_back(static_cast<char>('0' + digit));
            if (part == exponent_start) part = exponent;
            (part == exponent ? exponent_digits : mantissa_digits)++;
            after_digit = true;
            after_underscore = false;
            continue;
        }
        if (c == U'_') {
            if (!after_digit) return false;
            after_digit = false;
            after_underscore = true;
            continue;
        }
        if (after_underscore) return false;
        after_digit = false;
        if (c == U'.' && part == integer_part) {
            part = fraction;
            out.push_back('.');
        } else if ((c == U'e' || c == U'E') && (part == integer_part || part == fraction) && mantissa_digits > 0) {
            part = exponent_start;
            out.push_back('e');
        } else if ((c == U'+' || c == U'-') && part == exponent_start && out.back() == 'e') {
            out.push_back(static_cast<char>(c));
        } else {
            return false;
        }
    }
    if (after_underscore || mantissa_digits == 0) return false;
    if (part == exponent_start || (part == exponent && exponent_digits == 0)) return false;
    return true;
}

// A word or a numeral that needs rewriting, its sign already taken off.
std::optional<double> parse_word_or_numeral(std::string_view body, bool negative, std::string& scratch) {
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
        double inf = std::numeric_limits<double>::infinity();
        return negative ? -inf : inf;
    }
    if (equals_ignoring_case(body, "nan")) {
        double nan = std::numeric_limits<double>::quiet_NaN();
        return negative ? -nan : nan;
    }
    if (!normalize_numeral(body, scratch)) return std::nullopt;
    return convert_numeral(scratch, negative);
}

// The bytes of a plain ASCII numeral, which the conversion takes as they
// stand: digits . e E + -.
constexpr std::array<bool, 256> make_plain_bytes() {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) {
        t[static_cast<std::size_t>(c)] =
            (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    }
    return t;
}
constexpr std::array<bool, 256> plain_bytes = make_plain_bytes();

bool only_plain_bytes(std::string_view token) {
    for (char c : token) {
        if (!plain_bytes[static_cast<unsigned char>(c)]) return false;
    }
    return true;
}

}  // namespace

namespace detail {

double out_of_range_value(std::string_view numeral) {
    const bool negative = take_sign(numeral);
    const double v = out_of_range_is_large(numeral) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -v : v;
}

}  // namespace detail

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
}

std::optional<double> parse_number(std::string_view token, std::string& scratch) {
    const bool plain = only_plain_bytes(token);
    const bool negative = take_sign(token);
    if (token.empty()) return std::nullopt;
    return plain ? convert_numeral(token, negative) : parse_word_or_numeral(token, negative, scratch);
}

std::optional<double> parse_number(std::string_view token) {
    std::string scratch;
    return parse_number(token, scratch);
}

}  // namespace stddev::tokens
