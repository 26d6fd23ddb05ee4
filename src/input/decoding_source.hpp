// The text of one input as UTF-8, whatever it was written in: its byte
// order mark, if any, says.
//
//   EF BB BF   UTF-8 with a mark: the mark is skipped
//   FF FE      UTF-16 little-endian (Windows' "Unicode"), decoded to UTF-8
//   FE FF      UTF-16 big-endian, decoded to UTF-8
//   otherwise  UTF-8, passed on as it is
//
// In UTF-16, a surrogate without its partner and an odd last byte each
// become U+FFFD, one character that is neither whitespace nor a digit, as
// an invalid UTF-8 sequence is.
#pragma once

#include "input/block_source.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stddev::tokens {

// The text of `raw` in UTF-8, reading `raw` only when asked to. Each input
// is its own text: decode each one on its own.
class text_decoder {
public:
    explicit text_decoder(block_source raw);

    // A block source: up to `cap` bytes of the text, 0 only at its end.
    std::size_t read(char* buf, std::size_t cap);

private:
    enum class encoding { unknown, utf8, utf16_le, utf16_be };

    // Whether the first bytes may begin a mark that is not complete yet.
    static bool may_grow_into_mark(std::string_view first);
    // Reads the bytes a mark may take, no more than it must, and decides.
    void detect();
    std::size_t hand_out(char* buf, std::size_t cap);
    // Reads raw bytes on behind those not yet decoded; false at the end.
    bool read_more();
    char16_t unit_at(std::size_t i) const;
    // Whether the next character is whole in units_: a unit, or a high
    // surrogate and the unit after it.
    bool next_is_whole() const;
    // Decodes the next character into held_, reading as much as it needs;
    // false at the end of input.
    bool decode_one();
    std::size_t read_utf16(char* buf, std::size_t cap);

    // Raw bytes read at a time for UTF-16.
    static constexpr std::size_t raw_block = std::size_t{64} << 10;

    block_source raw_;
    encoding kind_ = encoding::unknown;
    bool raw_end_ = false;
    std::string held_;  // decoded bytes not yet handed out
    std::size_t held_pos_ = 0;
    std::vector<char> units_;  // raw UTF-16 bytes not yet decoded
    std::size_t units_pos_ = 0;
};

// A text_decoder of `raw`, as a block source.
block_source decoding_source(block_source raw);

// Whether an input that starts with `start` is UTF-16 by its mark.
inline bool starts_utf16(std::string_view start) {
    return start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF");
}

}  // namespace stddev::tokens
