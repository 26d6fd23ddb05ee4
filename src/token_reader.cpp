#include "token_reader.hpp"

#include "number_grammar.hpp"
#include "token_scan.hpp"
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
    : source_(std::move(source)),
      // Left unfilled: a batch run on an empty input touches none of it.
      buf_(std::make_unique_for_overwrite<char[]>(std::max(block_size, utf8::byte_order_mark.size()))),
      capacity_(std::max(block_size, utf8::byte_order_mark.size())),
      data_(buf_.get()) {}

namespace {
// How much of a held input is scanned between two calls of its release.
constexpr std::size_t release_step = std::size_t{4} << 20;
}  // namespace

token_reader::token_reader(std::string_view input, release_fn release)
    : data_(input.data()),
      pos_(*utf8::byte_order_mark_length(input, true)),
      end_(input.size()),
      eof_(true),
      at_start_(false),
      release_(std::move(release)) {
    if (release_) release_at_ = release_step;
}

void token_reader::release_behind() {
    release_(pos_);
    release_at_ = pos_ + release_step;
}

// Moves the unscanned rest to the front and reads. One read is the common
// case, the rest being a few bytes of a token cut at the block's end: then a
// pipe's writer fills the pipe again while this block is scanned. Reads go
// on while they have brought fewer bytes than the rest, so each byte of a
// long token is rescanned a bounded number of times; a rest that fills the
// whole buffer doubles it.
bool token_reader::refill() {
    if (eof_) return false;
    const std::size_t rest = end_ - pos_;
    if (pos_ != 0) std::memmove(buf_.get(), buf_.get() + pos_, rest);
    end_ = rest;
    pos_ = 0;
    if (end_ == capacity_) {
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
        std::memcpy(bigger.get(), buf_.get(), end_);
        buf_ = std::move(bigger);
        capacity_ *= 2;
        data_ = buf_.get();
    }
    std::size_t got = 0;
    do {
        std::size_t n = source_(buf_.get() + end_, capacity_ - end_);
        if (n == 0) {
            eof_ = true;
            break;
        }
        end_ += n;
        got += n;
    } while (got < rest && end_ < capacity_);
    // The buffer holds at least a mark's length, so a full one decides.
    if (at_start_) {
        if (std::optional<std::size_t> skip = utf8::byte_order_mark_length({data_, end_}, eof_)) {
            pos_ = *skip;
            at_start_ = false;
        }
    }
    return true;
}

std::optional<std::string_view> token_reader::next() {
    for (;;) {
        auto base = reinterpret_cast<const unsigned char*>(data_);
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
    return next_numbers({&value, 1}) == 1;
}

std::size_t token_reader::next_numbers(std::span<double> out) {
    std::size_t n = 0;
    while (n < out.size()) {
        if (pos_ >= release_at_) release_behind();
        auto base = reinterpret_cast<const unsigned char*>(data_);
        const unsigned char* stop = base + std::min(end_, release_at_);
        plain_run run = convert_plain_run(base + pos_, base + end_, stop, eof_, out.subspan(n));
        pos_ = static_cast<std::size_t>(run.end - base);
        n += run.count;
        if (n == out.size() || pos_ >= release_at_) continue;
        // Any other token, one at a time.
        std::optional<std::string_view> token = next();
        if (!token) break;
        if (std::optional<double> v = parse_number(*token, scratch_)) out[n++] = *v;
    }
    return n;
}

}  // namespace stddev::tokens
