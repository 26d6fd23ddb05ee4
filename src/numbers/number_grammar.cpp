#include "numbers/number_grammar.hpp"

#include "numbers/numeral_scanner.hpp"
#include "text/unicode_tables.hpp"
#include "text/utf8.hpp"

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
    numeral_scanner scanner;
    for (const char c : numeral) {
        if (scanner.take(static_cast<unsigned char>(c), c >= '0' && c <= '9' ? c - '0' : -1) ==
            numeral_scanner::role::invalid)
            break;
    }
    return scanner.scale() + scanner.exponent() > 0;
}

// An ASCII numeral without sign, which must be all of `numeral`.
std::optional<double> general_value(std::string_view numeral, bool negative) {
    double v = 0;
    if (!general_numeral(numeral.data(), numeral.data() + numeral.size(), negative, v)) return std::nullopt;
    return v;
}

// Rewrites a numeral with digits of any script and underscores into plain
// ASCII in `out`, checking the grammar on the way. False when it is not a
// numeral.
bool normalize_numeral(std::string_view body, std::string& out) {
    out.clear();
    numeral_scanner scanner;
    auto p = reinterpret_cast<const unsigned char*>(body.data());
    auto end = p + body.size();
    while (p < end) {
        char32_t c;
        int digit;
        if (*p < 0x80) {
            // ASCII, the usual case: nothing to decode, its digits '0' to '9'.
            c = *p++;
            digit = c >= U'0' && c <= U'9' ? static_cast<int>(c - U'0') : -1;
        } else {
            const utf8::decoded d = utf8::decode(p, end);
            if (!d.valid) return false;
            p += d.len;
            c = d.cp;
            digit = unicode::digit_value(c);
        }
        switch (scanner.take(c, digit)) {
        case numeral_scanner::role::leading_zero:
        case numeral_scanner::role::significant_digit:
        case numeral_scanner::role::exponent_digit: out.push_back(static_cast<char>('0' + digit)); break;
        case numeral_scanner::role::underscore: break;
        case numeral_scanner::role::point: out.push_back('.'); break;
        case numeral_scanner::role::exponent_mark: out.push_back('e'); break;
        case numeral_scanner::role::exponent_sign: out.push_back(static_cast<char>(c)); break;
        case numeral_scanner::role::invalid: return false;
        }
    }
    return scanner.complete();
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
    return general_value(scratch, negative);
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
    return plain ? general_value(token, negative) : parse_word_or_numeral(token, negative, scratch);
}

std::optional<double> parse_number(std::string_view token) {
    std::string scratch;
    return parse_number(token, scratch);
}

}  // namespace stddev::tokens
