#include "token_reader.hpp"

#include "number_grammar.hpp"
#include "unicode_tables.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace stddev::tokens {

namespace {

// ---- Byte classes for the scanner -------------------------------------------

enum : unsigned char {
    token_byte = 0,  // any other ASCII byte
    space = 2,       // ASCII whitespace
    multibyte = 4,   // >= 0x80: decode to classify
};

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        unsigned char k = token_byte;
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
};

// Finds the next token in [p, end). Unless `final`, a token or a character
// that reaches `end` may continue in the next block: need_more then names
// where to resume once more input is at hand.
scan_result scan(const unsigned char* p, const unsigned char* end, bool final) {
    // Whitespace.
    for (;;) {
        while (p < end && class_of(p) == space) ++p;
        if (p == end) return {scan_status::end, p, p};
        if (class_of(p) != multibyte) break;
        utf8::decoded d = utf8::decode(p, end);
        if (d.truncated && !final) return {scan_status::need_more, p, p};
        if (!d.valid || !unicode::is_space(d.cp)) break;
        p += d.len;
    }
    // The token.
    const unsigned char* begin = p;
    for (;;) {
        while (p < end && (class_of(p) & (space | multibyte)) == 0) ++p;
        if (p == end) {
            if (!final) return {scan_status::need_more, begin, p};
            break;
        }
        if (class_of(p) == space) break;
        utf8::decoded d = utf8::decode(p, end);
        if (d.truncated && !final) return {scan_status::need_more, begin, p};
        if (d.valid && unicode::is_space(d.cp)) break;
        p += d.len;
    }
    return {scan_status::token, begin, p};
}

}  // namespace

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
    : source_(std::move(source)), buf_(std::max(block_size, utf8::byte_order_mark.size())) {}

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
    // The buffer holds at least a mark's length, so a full one decides.
    if (at_start_) {
        if (std::optional<std::size_t> skip = utf8::byte_order_mark_length({buf_.data(), end_}, eof_)) {
            pos_ = *skip;
            at_start_ = false;
        }
    }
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
        const char* last = reinterpret_cast<const char*>(end);
        std::string_view rest(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
        const bool negative = take_sign(rest);
        const char* q = rest.data();
        if (q < last && ((*q >= '0' && *q <= '9') || *q == '.')) {
            double v = 0;
            auto e = reinterpret_cast<const unsigned char*>(convert_prefix(q, last, v));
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

}  // namespace stddev::tokens
