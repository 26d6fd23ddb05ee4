#include "token_reader.hpp"

#include "unicode_tables.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

namespace stddev::tokens {

namespace {

// ---- UTF-8 ----------------------------------------------------------------

struct decoded {
    char32_t cp;        // the code point, when valid
    std::size_t len;    // bytes taken: the character, or its maximal invalid subpart
    bool valid;
    bool truncated;     // the input ended inside a sequence that was valid so far
};

// Decodes the character at p (p < end). An invalid sequence is cut at its
// maximal subpart, the replacement unit Unicode recommends.
decoded decode(const unsigned char* p, const unsigned char* end) {
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return {b0, 1, true, false};
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0Fu;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07u;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return {0, 1, false, false};  // continuation byte, C0, C1, F5..FF
    }
    std::size_t i = 1;
    for (std::size_t k = 0; k < need; ++k, ++i) {
        if (p + i == end) return {0, i, false, true};
        const unsigned char b = p[i];
        if (b < lo || b > hi) return {0, i, false, false};
        cp = (cp << 6) | (b & 0x3Fu);
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, i, true, false};
}

// ---- Byte classes for the scanner -------------------------------------------

enum : unsigned char {
    plain = 0,      // digits . e E + -: the fast conversion path takes these
    other = 1,      // any other ASCII token byte: letters, underscore, ...
    space = 2,      // ASCII whitespace
    multibyte = 4,  // >= 0x80: decode to classify
};

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        unsigned char k = other;
        if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') k = plain;
        if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20)) k = space;
        if (c >= 0x80) k = multibyte;
        t[static_cast<std::size_t>(c)] = k;
    }
    return t;
}
constexpr std::array<unsigned char, 256> classes = make_classes();

inline unsigned char class_of(const unsigned char* p) { return classes[*p]; }

enum class scan_status { token, end, need_more };

struct scan_result {
    scan_status status;
    const unsigned char* begin;  // token: its start; need_more: where to resume
    const unsigned char* end;    // token: one past its end
    bool plain_only;             // token: only plain bytes
};

// Finds the next token in [p, end). Unless `final`, a token or a character
// that reaches `end` may continue in the next block: need_more then names
// where to resume once more input is at hand.
scan_result scan(const unsigned char* p, const unsigned char* end, bool final) {
    // Whitespace.
    for (;;) {
        while (p < end && class_of(p) == space) ++p;
        if (p == end) return {scan_status::end, p, p, false};
        if (class_of(p) != multibyte) break;
        decoded d = decode(p, end);
        if (d.truncated && !final) return {scan_status::need_more, p, p, false};
        if (!d.valid || !unicode::is_space(d.cp)) break;
        p += d.len;
    }
    // The token.
    const unsigned char* begin = p;
    unsigned char seen = plain;
    for (;;) {
        unsigned char c;
        while (p < end && ((c = class_of(p)) & (space | multibyte)) == 0) {
            seen |= c;
            ++p;
        }
        if (p == end) {
            if (!final) return {scan_status::need_more, begin, p, false};
            break;
        }
        if (class_of(p) == space) break;
        decoded d = decode(p, end);
        if (d.truncated && !final) return {scan_status::need_more, begin, p, false};
        if (d.valid && unicode::is_space(d.cp)) break;
        seen |= multibyte;
        p += d.len;
    }
    return {scan_status::token, begin, p, seen == plain};
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// ---- Conversion ---------------------------------------------------------------

// Whether a numeral that std::from_chars found out of range is too large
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

// Converts the numeral at the start of [first, last) as std::from_chars
// does, but a magnitude out of range becomes an infinity or zero rather
// than an error. Gives the end of the numeral, or nullptr when none starts
// there.
const char* convert_prefix(const char* first, const char* last, double& v) {
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec == std::errc::invalid_argument) return nullptr;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; the magnitude is known.
        v = out_of_range_is_large(std::string_view(first, static_cast<std::size_t>(ptr - first)))
                ? std::numeric_limits<double>::infinity()
                : 0.0;
    }
    return ptr;
}

// Converts an ASCII numeral without sign, which must be all of `numeral`.
std::optional<double> convert_numeral(std::string_view numeral, bool negative) {
    double v = 0;
    const char* last = numeral.data() + numeral.size();
    if (convert_prefix(numeral.data(), last, v) != last) return std::nullopt;
    return negative ? -v : v;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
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
        decoded d = decode(p, end);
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

// The conversion of a token known to hold only digits . e E + -.
std::optional<double> parse_plain(std::string_view token) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    // from_chars takes a leading '-' of its own: a second sign is refused here.
    if (token.empty() || token[0] == '+' || token[0] == '-') return std::nullopt;
    return convert_numeral(token, negative);
}

std::optional<double> parse_any(std::string_view token, std::string& scratch) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    if (token.empty()) return std::nullopt;
    if (equals_ignoring_case(token, "inf") || equals_ignoring_case(token, "infinity")) {
        double inf = std::numeric_limits<double>::infinity();
        return negative ? -inf : inf;
    }
    if (equals_ignoring_case(token, "nan")) {
        double nan = std::numeric_limits<double>::quiet_NaN();
        return negative ? -nan : nan;
    }
    if (!normalize_numeral(token, scratch)) return std::nullopt;
    return convert_numeral(scratch, negative);
}

bool only_plain_bytes(std::string_view token) {
    for (char c : token) {
        if (classes[static_cast<unsigned char>(c)] != plain) return false;
    }
    return true;
}

}  // namespace

// ---- Public -------------------------------------------------------------------

std::optional<double> parse_number(std::string_view token, std::string& scratch) {
    return only_plain_bytes(token) ? parse_plain(token) : parse_any(token, scratch);
}

std::optional<double> parse_number(std::string_view token) {
    std::string scratch;
    return parse_number(token, scratch);
}

void for_each_token(std::string_view text, const std::function<void(std::string_view)>& on_token) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    for (;;) {
        scan_result r = scan(p, end, true);
        if (r.status != scan_status::token) return;
        on_token(std::string_view(reinterpret_cast<const char*>(r.begin), static_cast<std::size_t>(r.end - r.begin)));
        p = r.end;
    }
}

utf8_char decode_utf8(std::string_view bytes) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    decoded d = decode(p, p + bytes.size());
    return {d.cp, d.len, d.valid, d.truncated};
}

std::string_view strip(std::string_view text) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    scan_result first = scan(p, end, true);
    if (first.status != scan_status::token) return {};
    const unsigned char* last_end = first.end;
    for (scan_result r = first; r.status == scan_status::token; r = scan(r.end, end, true)) last_end = r.end;
    return std::string_view(reinterpret_cast<const char*>(first.begin), static_cast<std::size_t>(last_end - first.begin));
}

token_reader::token_reader(block_source source, std::size_t block_size)
    : source_(std::move(source)), buf_(std::max(block_size, byte_order_mark.size())) {}

// Moves the unscanned rest to the front and reads until the buffer is full
// or the input ends. A rest that fills the whole buffer (a long token)
// doubles it: each byte of a long token is rescanned a bounded number of times.
bool token_reader::refill() {
    if (eof_) return false;
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
    while (end_ < buf_.size()) {
        std::size_t n = source_(buf_.data() + end_, buf_.size() - end_);
        if (n == 0) {
            eof_ = true;
            break;
        }
        end_ += n;
    }
    if (at_start_ && end_ >= byte_order_mark.size() &&
        std::string_view(buf_.data(), byte_order_mark.size()) == byte_order_mark) {
        pos_ = byte_order_mark.size();
    }
    at_start_ = false;
    return true;
}

std::optional<std::string_view> token_reader::next() {
    for (;;) {
        auto base = reinterpret_cast<const unsigned char*>(buf_.data());
        scan_result r = scan(base + pos_, base + end_, eof_);
        if (r.status == scan_status::token) {
            pos_ = static_cast<std::size_t>(r.end - base);
            return std::string_view(reinterpret_cast<const char*>(r.begin), static_cast<std::size_t>(r.end - r.begin));
        }
        pos_ = static_cast<std::size_t>(r.begin - base);
        if (r.status == scan_status::end && eof_) return std::nullopt;
        if (!refill()) return std::nullopt;
    }
}

bool token_reader::next_number(double& value) {
    for (;;) {
        auto base = reinterpret_cast<const unsigned char*>(buf_.data());
        const unsigned char* p = base + pos_;
        const unsigned char* end = base + end_;
        while (p < end && class_of(p) == space) ++p;
        // The common token, an ASCII numeral: from_chars finds its end, and
        // it is the whole token when whitespace or the end of input follows.
        // Anything else, or a numeral that may go on in the next block,
        // takes the general path.
        const unsigned char* q = p;
        bool negative = false;
        if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        if (q < end && ((*q >= '0' && *q <= '9') || *q == '.')) {
            double v = 0;
            auto e = reinterpret_cast<const unsigned char*>(convert_prefix(
                reinterpret_cast<const char*>(q), reinterpret_cast<const char*>(end), v));
            if (e != nullptr && (e < end ? class_of(e) == space : eof_)) {
                value = negative ? -v : v;
                pos_ = static_cast<std::size_t>(e - base);
                return true;
            }
        }
        pos_ = static_cast<std::size_t>(p - base);
        std::optional<std::string_view> token = next();
        if (!token) return false;
        if (std::optional<double> v = parse_number(*token, scratch_)) {
            value = *v;
            return true;
        }
    }
}

line_reader::line_reader(block_source source) : source_(std::move(source)) {}

bool line_reader::next(std::string& line) {
    std::size_t searched = 0;
    for (;;) {
        // Decide on a byte order mark as soon as the input cannot be one,
        // so a short first line at a terminal is not held back.
        if (at_start_ && (eof_ || !byte_order_mark.starts_with(pending_.substr(0, byte_order_mark.size())) ||
                          pending_.size() >= byte_order_mark.size())) {
            if (pending_.starts_with(byte_order_mark)) pending_.erase(0, byte_order_mark.size());
            at_start_ = false;
        }
        if (skip_lf_ && !pending_.empty()) {
            if (pending_[0] == '\n') pending_.erase(0, 1);
            skip_lf_ = false;
        }
        if (!at_start_ && !skip_lf_) {
            std::size_t i = pending_.find_first_of("\r\n", searched);
            if (i != std::string::npos) {
                line.assign(pending_, 0, i);
                skip_lf_ = pending_[i] == '\r';
                pending_.erase(0, i + 1);
                return true;
            }
            searched = pending_.size();
            if (eof_) {
                if (pending_.empty()) return false;
                line = std::move(pending_);
                pending_.clear();
                return true;
            }
        }
        if (eof_) {
            // Only a partial byte order mark or a pending CR check is left.
            at_start_ = false;
            skip_lf_ = false;
            continue;
        }
        std::array<char, 4096> chunk;
        std::size_t n = source_(chunk.data(), chunk.size());
        if (n == 0) eof_ = true;
        pending_.append(chunk.data(), n);
    }
}

}  // namespace stddev::tokens
