// Number tokens: splitting UTF-8 text at whitespace, and reading the tokens
// and numbers of a whole input block by block.
//
// Whitespace is every Unicode space, line or paragraph separator plus tab,
// LF, VT, FF, CR, U+001C..U+001F and U+0085. Each maximal invalid UTF-8
// subpart counts as one character that is neither whitespace nor a digit, so
// it never swallows a neighbour: "1 \xE2\x80 2" has the tokens 1, "\xE2\x80"
// and 2. Which tokens are numbers, and their values, is number_grammar.hpp's.
#pragma once

#include "block_source.hpp"
#include "long_numeral.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace stddev::tokens {

// Calls `on_token` for each token of a complete text, in order.
void for_each_token(std::string_view text, const std::function<void(std::string_view)>& on_token);

// `text` without whitespace at either end.
std::string_view strip(std::string_view text);

// Reads the tokens of a whole input, block by block, with no limit on the
// length of a line or a token; or, with no copy, an input held whole in
// memory (a mapped file), scanned through a moving window. The UTF-8 text
// of a block source is taken as it comes (decoding_source.hpp makes it);
// of a held input, a UTF-8 byte order mark at the very start is skipped.
class token_reader {
public:
    explicit token_reader(block_source source, std::size_t block_size = std::size_t{1} << 20);

    // Told, each time the window moves on, that the first `n` bytes of a
    // held input will not be read again, so that their memory may go.
    using release_fn = std::function<void(std::size_t n)>;
    // `input` must outlive the reader.
    explicit token_reader(std::string_view input, release_fn release = {}, std::size_t window = std::size_t{4} << 20);

    // The next token, valid until the next call; nothing at the end. A
    // token is held whole, however long.
    std::optional<std::string_view> next();

    // The value of the next token that is a number, skipping those that are
    // not; false at the end. The same values as next() and parse_number(),
    // in one pass over the common plain ASCII numbers. A token longer than
    // half a block (or window) is not held: it is followed as it streams by
    // (long_numeral.hpp), in bounded memory, to the same value.
    bool next_number(double& value);

    // The values of the next numbers, as next_number() gives them, into
    // `out`: how many, up to its size; 0 only at the end (or for no room).
    // Gives those it has before it reads on, so a caller sees each block's
    // values before a slow source is waited for.
    std::size_t next_numbers(std::span<double> out);

private:
    bool refill();
    bool advance_window();
    // The next token; a long one, when `stream_long`, as its bounded
    // equivalent (an empty text when not a number). Nothing at the end, or,
    // unless `may_read`, where it would have to read first.
    std::optional<std::string_view> next_token(bool stream_long, bool may_read);
    std::string_view stream_token(std::size_t scanned);

    // A token shorter than this is always held whole; it is longer than any
    // word of the grammar.
    static constexpr std::size_t min_long_token = 64;

    block_source source_;
    std::unique_ptr<char[]> buf_;  // the blocks read; none for a held input
    std::size_t capacity_ = 0;     // of buf_
    const char* data_ = nullptr;   // buf_, or the held input
    std::size_t pos_ = 0;          // start of unscanned input in data_
    std::size_t end_ = 0;          // end of input held in data_
    bool eof_ = false;
    std::size_t held_size_ = 0;  // of a held input
    std::size_t window_ = 0;     // over a held input
    std::size_t long_token_;     // a token this long is streamed by next_numbers
    release_fn release_;
    long_numeral long_;    // the token being streamed
    std::string scratch_;  // for tokens that parse_number must rewrite
};

}  // namespace stddev::tokens
