/*
 * Turns a raw block source into one that gives UTF-8, as decided by the input's first bytes. The
 * first read() with room in its buffer runs detect(), which settles the encoding for good and
 * leaves the bytes it read past the mark in held_ or units_. UTF-8 then drains held_ and goes
 * straight to the raw source. UTF-16 passes raw bytes through units_, one character at a time into
 * held_, and from there to the caller's buffer.
 */
#include "input/decoding_source.hpp"

#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace stddev::tokens {

namespace {

constexpr char32_t replacement = U'\uFFFD';

}  // namespace

text_decoder::text_decoder(block_source raw) : raw_(std::move(raw)) {}

std::size_t text_decoder::read(char* buf, std::size_t cap) {
    if (cap == 0) return 0;
    if (kind_ == encoding::unknown) detect();
    if (kind_ == encoding::utf8) {
        // What detection read and did not take goes first.
        if (held_pos_ < held_.size()) return hand_out(buf, cap);
        // The source is asked again even if detection already met its end, so it must go on giving
        // 0.
        return raw_(buf, cap);
    }
    return read_utf16(buf, cap);
}

// EF BB asks for one more byte, while "5" or FF FE settles the matter at once, so a short first
// line is not held up waiting for three bytes.
bool text_decoder::may_grow_into_mark(std::string_view first) {
    return first.empty() || (first.size() < 3 && std::string_view("\xEF\xBB\xBF").starts_with(first)) ||
           (first.size() < 2 && (first[0] == '\xFF' || first[0] == '\xFE'));
}

void text_decoder::detect() {
    std::array<char, 3> start{};
    std::size_t got = 0;
    while (may_grow_into_mark({start.data(), got})) {
        const std::size_t n = raw_(start.data() + got, start.size() - got);
        if (n == 0) {
            raw_end_ = true;
            break;
        }
        got += n;
    }
    const std::string_view first(start.data(), got);
    std::size_t mark = 0;
    if (starts_utf16(first)) {
        kind_ = first[0] == '\xFF' ? encoding::utf16_le : encoding::utf16_be;
        mark = 2;
    } else {
        kind_ = encoding::utf8;
        mark = *utf8::byte_order_mark_length(first, true);
    }
    if (kind_ == encoding::utf8) {
        held_.assign(first.substr(mark));
    } else {
        // A read may bring a byte past the two of the mark: of FF FE 31, the 31 stays here as the
        // first half of a unit.
        units_.assign(first.begin() + static_cast<std::ptrdiff_t>(mark), first.end());
    }
}

std::size_t text_decoder::hand_out(char* buf, std::size_t cap) {
    const std::size_t n = std::min(cap, held_.size() - held_pos_);
    std::memcpy(buf, held_.data() + held_pos_, n);
    held_pos_ += n;
    if (held_pos_ == held_.size()) {
        held_.clear();
        held_pos_ = 0;
    }
    return n;
}

bool text_decoder::read_more() {
    if (raw_end_) return false;
    // decode_one() calls this with at most three undecoded bytes left, so moving them to the front
    // is cheap and keeps units_ near one block in size.
    if (units_pos_ > 0) {
        units_.erase(units_.begin(), units_.begin() + static_cast<std::ptrdiff_t>(units_pos_));
        units_pos_ = 0;
    }
    const std::size_t had = units_.size();
    units_.resize(had + raw_block);
    const std::size_t n = raw_(units_.data() + had, raw_block);
    units_.resize(had + n);
    if (n == 0) raw_end_ = true;
    return n > 0;
}

char16_t text_decoder::unit_at(std::size_t i) const {
    // Through unsigned char, or a byte such as 0xFF could extend its sign over the other one.
    const auto a = static_cast<unsigned char>(units_[i]);
    const auto b = static_cast<unsigned char>(units_[i + 1]);
    return static_cast<char16_t>(kind_ == encoding::utf16_le ? (b << 8 | a) : (a << 8 | b));
}

bool text_decoder::next_is_whole() const {
    const std::size_t left = units_.size() - units_pos_;
    if (left < 2) return false;
    const char16_t u = unit_at(units_pos_);
    return left >= 4 || u < 0xD800 || u > 0xDBFF;
}

bool text_decoder::decode_one() {
    while (!next_is_whole() && read_more()) {}
    const std::size_t left = units_.size() - units_pos_;
    if (left == 0) return false;
    if (left == 1) {  // an odd last byte
        ++units_pos_;
        utf8::append(held_, replacement);
        return true;
    }
    const char16_t u = unit_at(units_pos_);
    units_pos_ += 2;
    char32_t c = u;
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (left >= 4) {
            const char16_t low = unit_at(units_pos_);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                units_pos_ += 2;
                // D835 DFCF gives 0x10000 + (0x35 << 10) + 0x3CF = U+1D7CF.
                c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
            } else {
                // Only the high surrogate is consumed, so D800 0031 gives U+FFFD and then "1".
                c = replacement;
            }
        } else {
            c = replacement;
        }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
        c = replacement;
    }
    utf8::append(held_, c);
    return true;
}

std::size_t text_decoder::read_utf16(char* buf, std::size_t cap) {
    if (held_pos_ < held_.size()) return hand_out(buf, cap);
    // Fill `buf` while a whole character surely fits; a character cut
    // by `cap` waits in held_ for the next call.
    std::size_t n = 0;
    while (n < cap) {
        held_.clear();
        held_pos_ = 0;
        if (n > 0 && !raw_end_ && !next_is_whole()) {
            // Hand out what there is before reading, which may wait.
            break;
        }
        if (!decode_one()) break;
        const std::size_t take = std::min(held_.size(), cap - n);
        std::memcpy(buf + n, held_.data(), take);
        n += take;
        held_pos_ = take;
        // With a `cap` of 2, U+FFFD (EF BF BD) gives two bytes now and its third on the next call.
        if (held_pos_ < held_.size()) break;
    }
    if (held_pos_ == held_.size()) {
        held_.clear();
        held_pos_ = 0;
    }
    return n;
}

block_source decoding_source(block_source raw) {
    // Shared, so that copies of the returned function continue one text from one position.
    auto d = std::make_shared<text_decoder>(std::move(raw));
    return [d](char* buf, std::size_t cap) { return d->read(buf, cap); };
}

}  // namespace stddev::tokens
