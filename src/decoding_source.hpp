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

#include "block_source.hpp"

#include <string_view>

namespace stddev::tokens {

// A block source of `raw`'s text in UTF-8, reading `raw` only when asked
// to. Each input is its own text: wrap each one on its own.
block_source decoding_source(block_source raw);

// Whether an input that starts with `start` is UTF-16 by its mark.
inline bool starts_utf16(std::string_view start) {
    return start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF");
}

}  // namespace stddev::tokens
