// Number tokens: splitting UTF-8 text at whitespace, and reading the
// numbers of a whole input through a window that moves on.
//
// Whitespace is every Unicode space, line or paragraph separator plus tab,
// LF, VT, FF, CR, U+001C..U+001F and U+0085. Each maximal invalid UTF-8
// subpart counts as one character that is neither whitespace nor a digit, so
// it never swallows a neighbour: "1 \xE2\x80 2" has the tokens 1, "\xE2\x80"
// and 2. Which tokens are numbers, and their values, is number_grammar.hpp's.
#pragma once

#include "input/block_source.hpp"
#include "input/input_window.hpp"
#include "numbers/long_numeral.hpp"
#include "text/line_counter.hpp"
#include "text/strict_errors.hpp"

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

// Reads the numbers of a whole input through a window, with no limit on the
// length of a line or a token. The UTF-8 text of a block source is taken as
// it comes (decoding_source.hpp makes it).
class token_reader {
public:
    // Over a block_window or a mapped_window (input_window.hpp), or any
    // window.
    explicit token_reader(block_source source, std::size_t block_size = std::size_t{1} << 20);
    explicit token_reader(std::unique_ptr<input_window> window);
    explicit token_reader(std::string_view input, mapped_window::release_fn release = {},
                          std::size_t width = std::size_t{4} << 20);

    // Called each time the window has moved on: a moment to look at how far
    // the input has been read.
    void after_each_move(std::function<void()> call) { after_move_ = std::move(call); }

    // The value of the next token that is a number, skipping those that are
    // not; false at the end. The values parse_number gives the tokens, in
    // one pass over the common plain ASCII numbers. A token longer than
    // half the window is not held: it is followed as it streams by
    // (long_numeral.hpp), in bounded memory, to the same value.
    bool next_number(double& value);

    // The values of the next numbers, as next_number() gives them, into
    // `out`: how many, up to its size; 0 only at the end (or for no room).
    // Gives those it has before it reads on, so a caller sees each block's
    // values before a slow source is waited for.
    std::size_t next_numbers(std::span<double> out);

    // From now on a token that is not a number ends the reading: data_error
    // "INPUT:LINE: 'TOKEN' is not a number" (strict_errors.hpp), INPUT
    // naming this input. Lines are counted only then.
    void refuse_non_numbers(std::string input);

private:
    void count_lines_before_pos();
    [[noreturn]] void refuse(std::string_view token);

    // Moves the window on, keeping the unscanned rest; false at the end.
    bool move_on();
    // The next token, a long one as its bounded equivalent (an empty text
    // when not a number). Nothing at the end, or, unless `may_read`, where
    // it would have to read first.
    std::optional<std::string_view> next_token(bool may_read);
    std::string_view stream_token(std::size_t scanned);

    // A token shorter than this is always held whole; it is longer than any
    // word of the grammar.
    static constexpr std::size_t min_long_token = input_window::min_window / 2;

    std::unique_ptr<input_window> window_;
    std::function<void()> after_move_;
    const char* data_ = "";   // the window's view
    std::size_t pos_ = 0;     // start of unscanned input in data_
    std::size_t end_ = 0;     // size of the view
    bool eof_ = false;        // the view is the last
    std::size_t long_token_;  // a token this long is streamed
    long_numeral long_;       // the token being streamed
    std::string scratch_;     // for tokens that parse_number must rewrite
    // With refuse_non_numbers: the input's name, the line ends before
    // data_ + counted_, and the start of the last token streamed.
    std::optional<std::string> strict_input_;
    line_counter lines_;
    std::size_t counted_ = 0;
    std::string long_start_;
};

}  // namespace stddev::tokens
