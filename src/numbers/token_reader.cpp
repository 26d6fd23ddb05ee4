#include "numbers/token_reader.hpp"

#include "numbers/number_grammar.hpp"
#include "numbers/token_scan.hpp"
#include "text/unicode_tables.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>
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
        if (is_ascii_space(static_cast<unsigned char>(c))) k = space;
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

// Finds the end of the token whose characters go on at p, before `end`.
// Unless `final`, a token or a character that reaches `end` may continue in
// the next block: need_more then names, as `end`, where its last whole
// character ends.
scan_result scan_token_rest(const unsigned char* begin, const unsigned char* p, const unsigned char* end, bool final) {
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
    return scan_token_rest(p, p, end, final);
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
    return std::string_view(reinterpret_cast<const char*>(first.begin),
                            static_cast<std::size_t>(last_end - first.begin));
}

token_reader::token_reader(std::unique_ptr<input_window> window)
    : window_(std::move(window)), long_token_(std::max(window_->width() / 2, min_long_token)) {}

token_reader::token_reader(block_source source, std::size_t block_size)
    : token_reader(std::make_unique<block_window>(std::move(source), block_size)) {}

token_reader::token_reader(std::string_view input, mapped_window::release_fn release, std::size_t width)
    : token_reader(std::make_unique<mapped_window>(input, std::move(release), width)) {}

bool token_reader::move_on() {
    if (eof_) return false;
    if (strict_input_) {
        count_lines_before_pos();
        counted_ = 0;
    }
    const window_view view = window_->move_on(pos_);
    data_ = view.data;
    pos_ = 0;
    end_ = view.size;
    eof_ = view.last;
    if (after_move_) after_move_();
    return true;
}

std::optional<std::string_view> token_reader::next_token(bool may_read) {
    for (;;) {
        auto base = reinterpret_cast<const unsigned char*>(data_);
        scan_result r = scan(base + pos_, base + end_, eof_);
        if (r.status == scan_status::token) {
            pos_ = static_cast<std::size_t>(r.end - base);
            return std::string_view(reinterpret_cast<const char*>(r.begin), static_cast<std::size_t>(r.end - r.begin));
        }
        pos_ = static_cast<std::size_t>(r.begin - base);
        if (r.status == scan_status::end && eof_) return std::nullopt;
        if (!may_read) return std::nullopt;
        if (static_cast<std::size_t>(r.end - r.begin) >= long_token_) {
            return stream_token(static_cast<std::size_t>(r.end - base));
        }
        if (!move_on()) return std::nullopt;
    }
}

// The token at pos_, whose whole characters up to `scanned` are at hand and
// which goes on past them: fed to long_ as it streams by, each view moved
// past once fed. Gives the token's bounded equivalent.
std::string_view token_reader::stream_token(std::size_t scanned) {
    long_.reset();
    if (strict_input_) long_start_.assign(data_ + pos_, std::min(scanned - pos_, 4 * shown_token_chars + 1));
    for (;;) {
        long_.feed({data_ + pos_, scanned - pos_});
        pos_ = scanned;
        if (!move_on()) break;
        auto base = reinterpret_cast<const unsigned char*>(data_);
        scan_result r = scan_token_rest(base + pos_, base + pos_, base + end_, eof_);
        scanned = static_cast<std::size_t>(r.end - base);
        if (r.status == scan_status::token) {
            long_.feed({data_ + pos_, scanned - pos_});
            pos_ = scanned;
            break;
        }
    }
    return long_.equivalent();
}

bool token_reader::next_number(double& value) { return next_numbers({&value, 1}) == 1; }

std::size_t token_reader::next_numbers(std::span<double> out) {
    std::size_t n = 0;
    while (n < out.size()) {
        auto base = reinterpret_cast<const unsigned char*>(data_);
        plain_run run = convert_plain_run(base + pos_, base + end_, eof_, out.subspan(n));
        pos_ = static_cast<std::size_t>(run.end - base);
        n += run.count;
        if (n == out.size()) break;
        // Any other token, one at a time. The values so far are handed out
        // before the next read, which may wait long on a slow pipe.
        std::optional<std::string_view> token = next_token(n == 0);
        if (!token) break;
        if (std::optional<double> v = parse_number(*token, scratch_)) {
            out[n++] = *v;
        } else if (strict_input_) {
            refuse(*token);
        }
    }
    return n;
}

void token_reader::refuse_non_numbers(std::string input) {
    strict_input_ = std::move(input);
    counted_ = pos_;
}

void token_reader::count_lines_before_pos() {
    lines_.count({data_ + counted_, pos_ - counted_});
    counted_ = pos_;
}

// The token just read, pos_ past its end. A streamed one comes as its
// equivalent, which is empty when it is no number.
void token_reader::refuse(std::string_view token) {
    count_lines_before_pos();
    throw_data_error(*strict_input_, lines_.ended() + 1, not_a_number_message(token.empty() ? long_start_ : token));
}

}  // namespace stddev::tokens
