// UTF-8 for the readers and the line editor: decoding one character at a
// time, with an invalid sequence cut at its maximal subpart; encoding; and
// the byte order mark that may open an input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stddev::utf8 {

struct decoded {
    char32_t cp;      // the code point, when valid
    std::size_t len;  // bytes taken: the character, or its maximal invalid subpart
    bool valid;
    bool truncated;  // the input ended inside a sequence that was valid so far
};

// Decodes the character at p (p < end). An invalid sequence is cut at its
// maximal subpart, the replacement unit Unicode recommends, so it never
// swallows a neighbour: "\xE2\x80" followed by "2" takes two bytes.
decoded decode(const unsigned char* p, const unsigned char* end);

// Appends the UTF-8 form of the code point `c` to `out`.
void append(std::string& out, char32_t c);

inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The rule for a byte order mark, which is skipped only at the very start
// of an input: how many bytes of `start`, the first bytes read, to skip
// (3 or 0). Nothing while it cannot be told yet: `start` is a proper prefix
// of the mark and more input may follow (`complete` is false).
std::optional<std::size_t> byte_order_mark_length(std::string_view start, bool complete);

}  // namespace stddev::utf8
