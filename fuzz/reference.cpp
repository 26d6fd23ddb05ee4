/*
 * Cuts raw text into the units, tokens and lines expected of a reader, and turns a token into a
 * double by two independent routes. decode comes first for both split and parse_grammar, so they
 * agree on what is an ill-formed unit; batch_text and lines look at plain bytes instead.
 * parse_number passes a token through parse_grammar to a numeral, hands that to convert_strtod and
 * convert_exact, and compares the two results. The views that split returns point into the
 * caller's text and must not outlive it.
 */
#include "reference.hpp"

#include "text/unicode_tables.hpp"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace fuzz_ref {

namespace {

// Well-formed UTF-8, as the table of the Unicode standard lists it: for each
// lead byte range, the allowed range of each following byte.
struct byte_range {
    unsigned char lo, hi;
};
struct form {
    byte_range lead;
    int length;
    byte_range next[3];
};
constexpr byte_range cont{0x80, 0xBF};
// The lead ranges do not overlap, so at most one form fits a byte. The narrowed second bytes shut
// out overlong forms (after E0 and F0), surrogates (after ED) and values above 10FFFF (after F4).
constexpr form forms[] = {
    {{0x00, 0x7F}, 1, {}},
    {{0xC2, 0xDF}, 2, {cont}},
    {{0xE0, 0xE0}, 3, {{0xA0, 0xBF}, cont}},
    {{0xE1, 0xEC}, 3, {cont, cont}},
    {{0xED, 0xED}, 3, {{0x80, 0x9F}, cont}},
    {{0xEE, 0xEF}, 3, {cont, cont}},
    {{0xF0, 0xF0}, 4, {{0x90, 0xBF}, cont, cont}},
    {{0xF1, 0xF3}, 4, {cont, cont, cont}},
    {{0xF4, 0xF4}, 4, {{0x80, 0x8F}, cont, cont}},
};

bool in(byte_range r, unsigned char b) { return b >= r.lo && b <= r.hi; }

bool is_digit(char32_t c) { return stddev::unicode::digit_value(c) >= 0; }

char ascii_digit(char32_t c) { return static_cast<char>('0' + stddev::unicode::digit_value(c)); }

}  // namespace

std::vector<unit> decode(std::string_view text) {
    std::vector<unit> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const form* f = nullptr;
        for (const form& candidate : forms) {
            if (in(candidate.lead, b0)) f = &candidate;
        }
        if (f == nullptr) {  // never a lead byte: a unit of its own
            out.push_back({i, 1, false, 0});
            ++i;
            continue;
        }
        // Take following bytes while they continue a well-formed sequence.
        int taken = 1;
        // The byte that breaks the sequence is not consumed but starts the next unit: E2 82 41
        // gives an invalid unit of two bytes, then "A". ED A0 80 gives three invalid units of one
        // byte, as A0 is outside the range after ED.
        while (taken < f->length && i + static_cast<std::size_t>(taken) < text.size() &&
               in(f->next[taken - 1], static_cast<unsigned char>(text[i + static_cast<std::size_t>(taken)])))
            ++taken;
        const auto len = static_cast<std::size_t>(taken);
        if (taken < f->length) {
            out.push_back({i, len, false, 0});
        } else {
            // Payload bits: 7 of a single byte, else 7 - length of the lead
            // and 6 of each continuation byte.
            char32_t cp = f->length == 1 ? b0 : static_cast<char32_t>(b0 & (0x7F >> f->length));
            // E2 82 AC: the lead leaves 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which
            // is U+20AC.
            for (std::size_t k = 1; k < len; ++k) cp = cp * 64 + (static_cast<unsigned char>(text[i + k]) - 0x80u);
            out.push_back({i, len, true, cp});
        }
        i += len;
    }
    return out;
}

namespace {

// Does not check for surrogates; batch_text replaces them before the call. U+FFFD takes three
// bytes, with shifts 12, 6 and 0, and comes out as EF BF BD.
void put_utf8(std::string& out, std::uint32_t c) {
    const int length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    static const unsigned char lead[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (int k = 0; k < length; ++k) {
        const int shift = 6 * (length - 1 - k);
        const std::uint32_t bits = (c >> shift) & (k == 0 ? 0x7Fu >> (length - 1) : 0x3Fu);
        out.push_back(static_cast<char>((k == 0 ? lead[length] : 0x80) | bits));
    }
}

}  // namespace

std::string batch_text(std::string_view input) {
    const bool little = input.substr(0, 2) == "\xFF\xFE";
    const bool big = input.substr(0, 2) == "\xFE\xFF";
    if (!little && !big) return std::string(input.substr(input.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0));
    std::vector<std::uint32_t> units;
    for (std::size_t i = 2; i + 1 < input.size(); i += 2) {
        const auto a = static_cast<unsigned char>(input[i]), b = static_cast<unsigned char>(input[i + 1]);
        units.push_back(little ? b * 256u + a : a * 256u + b);
    }
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        const bool high = u >= 0xD800 && u < 0xDC00, low = u >= 0xDC00 && u < 0xE000;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. The low half is then
            // skipped, so a low surrogate seen at the top of the loop is a lone one.
            put_utf8(out, 0x10000 + (u - 0xD800) * 0x400 + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            put_utf8(out, high || low ? 0xFFFD : u);
        }
    }
    // The mark is two bytes long, so an odd total means one byte is left over after the pairs. A
    // high surrogate just before it has already given its own U+FFFD.
    if (input.size() % 2 == 1) put_utf8(out, 0xFFFD);
    return out;
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    bool in_token = false;
    for (const unit& u : decode(text)) {
        const bool space = u.valid && stddev::unicode::is_space(u.cp);
        if (space && in_token) tokens.push_back(text.substr(start, u.offset - start));
        // The start moves only on the step from whitespace into a token, so an ill-formed unit
        // inside a token neither ends nor restarts it.
        if (!space && !in_token) start = u.offset;
        in_token = !space;
    }
    if (in_token) tokens.push_back(text.substr(start));
    return tokens;
}

std::vector<std::string> lines(std::string_view input) {
    if (input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);
    std::vector<std::string> out;
    std::string line;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '\n' || c == '\r') {
            out.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
        } else {
            line.push_back(c);
        }
    }
    // "a\n" is one line, not two: nothing follows the line end, so no empty last line is added.
    // Empty lines between line ends are kept.
    if (!line.empty()) out.push_back(line);
    return out;
}

std::optional<numeral> parse_grammar(std::string_view token) {
    std::vector<char32_t> c;
    for (const unit& u : decode(token)) {
        if (!u.valid) return std::nullopt;
        c.push_back(u.cp);
    }
    numeral n;
    std::size_t i = 0;
    if (i < c.size() && (c[i] == U'+' || c[i] == U'-')) n.negative = c[i++] == U'-';

    // The words, ASCII letters in any case.
    std::string word;
    // One character that is no ASCII letter empties the word, so "1e5" or "nan1" falls through to
    // the digit rules. These then refuse whatever letters they cannot place.
    for (std::size_t k = i; k < c.size(); ++k) {
        char32_t ch = c[k];
        if (ch >= U'A' && ch <= U'Z') ch = ch - U'A' + U'a';
        if (ch < U'a' || ch > U'z') {
            word.clear();
            break;
        }
        word.push_back(static_cast<char>(ch));
    }
    if (word == "inf" || word == "infinity") {
        n.form = numeral::infinity;
        return n;
    }
    if (word == "nan") {
        n.form = numeral::not_a_number;
        return n;
    }

    // digits ( [_] digits )*: an underscore is taken only with a digit on
    // both sides; any other underscore is left over and fails the token.
    auto run = [&](std::string& out) {
        if (i >= c.size() || !is_digit(c[i])) return;
        out.push_back(ascii_digit(c[i++]));
        while (i < c.size()) {
            if (is_digit(c[i])) {
                out.push_back(ascii_digit(c[i++]));
            } else if (c[i] == U'_' && i + 1 < c.size() && is_digit(c[i + 1])) {
                // Dropping the underscore is enough, as the digit after it is taken on the next
                // turn. "1_000" gives 1000, while "1__0" stops at the first underscore and fails
                // at the final length check.
                ++i;
            } else {
                break;
            }
        }
    };
    run(n.int_digits);
    if (i < c.size() && c[i] == U'.') {
        ++i;
        run(n.frac_digits);
    }
    if (n.int_digits.empty() && n.frac_digits.empty()) return std::nullopt;
    if (i < c.size() && (c[i] == U'e' || c[i] == U'E')) {
        ++i;
        if (i < c.size() && (c[i] == U'+' || c[i] == U'-')) n.exp_negative = c[i++] == U'-';
        run(n.exp_digits);
        // An exponent mark without digits refuses the whole token: "1e+" is not read as 1 with a
        // rest.
        if (n.exp_digits.empty()) return std::nullopt;
    }
    if (i != c.size()) return std::nullopt;
    return n;
}

double convert_strtod(const numeral& n) {
    if (n.form == numeral::infinity) return n.negative ? -HUGE_VAL : HUGE_VAL;
    if (n.form == numeral::not_a_number) return std::numeric_limits<double>::quiet_NaN();
    std::string text;
    if (n.negative) text.push_back('-');
    text += n.int_digits;
    text.push_back('.');
    text += n.frac_digits;
    if (!n.exp_digits.empty()) {
        text.push_back('e');
        if (n.exp_negative) text.push_back('-');
        text += n.exp_digits;
    }
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be taken for one of this call.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Also catches a locale whose decimal point is not ".", where strtod would stop before the
    // point and give a truncated value.
    if (end != text.c_str() + text.size()) {
        std::fprintf(stderr, "reference: strtod stopped early on \"%s\"\n", text.c_str());
        std::abort();
    }
    // On a range error strtod gives +-HUGE_VAL or the rounded tiny value
    // (zero or a subnormal), which is the nearest double in either case.
    if (errno == ERANGE && !(std::isinf(v) || std::fabs(v) <= std::numeric_limits<double>::min())) {
        std::fprintf(stderr, "reference: strtod range error with %a on \"%s\"\n", v, text.c_str());
        std::abort();
    }
    return v;
}

double convert_exact(const numeral& n) {
    namespace mp = boost::multiprecision;
    using mp::cpp_int;
    if (n.form == numeral::infinity) return n.negative ? -HUGE_VAL : HUGE_VAL;
    if (n.form == numeral::not_a_number) return std::numeric_limits<double>::quiet_NaN();
    const double zero = n.negative ? -0.0 : 0.0;
    const double inf = n.negative ? -HUGE_VAL : HUGE_VAL;

    std::string digits = n.int_digits + n.frac_digits;
    // The range checks below need a first digit that is not zero, and cpp_int would read a string
    // with a leading 0 as octal. For zeros alone, find_first_not_of gives npos and the min erases
    // the whole string.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) return zero;

    // value = M * 10^e with M the digits as an integer.
    std::int64_t e = 0;
    for (char d : n.exp_digits) {
        // Further digits are ignored once e reaches 10^12, so it stays below 10^13 and cannot
        // overflow. Such an exponent still decides the result unless the token itself has about as
        // many digits.
        if (e < 1'000'000'000'000) e = e * 10 + (d - '0');
    }
    if (n.exp_negative) e = -e;
    // 12.5e3 has the digits 125 and e = 3 - 1 = 2, so it is 125 * 10^2.
    e -= static_cast<std::int64_t>(n.frac_digits.size());
    const auto nd = static_cast<std::int64_t>(digits.size());
    // 10^(nd-1+e) <= value < 10^(nd+e).
    if (nd - 1 + e >= 309) return inf;  // >= 1e309 > DBL_MAX
    if (nd + e <= -324) return zero;    // < 1e-324 < 2^-1075, half the least subnormal

    const cpp_int m(digits);
    cpp_int num = m, den = 1;
    if (e >= 0)
        num *= mp::pow(cpp_int(10), static_cast<unsigned>(e));
    else
        den = mp::pow(cpp_int(10), static_cast<unsigned>(-e));

    // t = floor(log2(num / den)).
    std::int64_t t = static_cast<std::int64_t>(mp::msb(num)) - static_cast<std::int64_t>(mp::msb(den));
    const bool below = t >= 0 ? num < (den << static_cast<unsigned>(t)) : (num << static_cast<unsigned>(-t)) < den;
    if (below) --t;
    // The last place of the result: 53 bits, or the fixed 2^-1074 of subnormals.
    const std::int64_t p = std::max<std::int64_t>(t - 52, -1074);
    if (p >= 0)
        den <<= static_cast<unsigned>(p);
    else
        num <<= static_cast<unsigned>(-p);
    cpp_int q, r;
    mp::divide_qr(num, den, q, r);
    const cpp_int twice_r = r * 2;
    // 2^53 + 1 has t = 53 and p = 1, so den is 2 and q is 2^52 with remainder 1: a tie, and q is
    // even, so the result is 2^53. For an odd q the tie goes up.
    if (twice_r > den || (twice_r == den && mp::bit_test(q, 0))) ++q;
    if (q.is_zero()) return zero;
    // q <= 2^53 converts exactly; ldexp overflows to infinity past DBL_MAX.
    const double v = std::ldexp(q.convert_to<double>(), static_cast<int>(p));
    return n.negative ? -v : v;
}

std::optional<double> parse_number(std::string_view token) {
    std::optional<numeral> n = parse_grammar(token);
    if (!n) return std::nullopt;
    const double a = convert_strtod(*n);
    const double b = convert_exact(*n);
    // Comparing bits tells -0.0 from 0.0, which == would not. NaNs are matched first because their
    // bits may differ. Both values come from one numeral, so this checks the conversion, not the
    // grammar.
    const bool same =
        (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    if (!same) {
        std::fprintf(stderr, "reference: strtod gives %s, exact conversion %s\n", describe(a).c_str(),
                     describe(b).c_str());
        std::abort();
    }
    return a;
}

std::string escape(std::string_view s) {
    std::string out;
    for (char ch : s) {
        // Without the unsigned type a byte from 0x80 up could be passed on as a negative int and
        // print as more than two hex digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out.push_back(ch);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string describe(double v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%a (0x%016llx)", v,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return buf;
}

}  // namespace fuzz_ref
