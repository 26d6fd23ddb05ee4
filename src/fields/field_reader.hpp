// Columns of delimited text: the numbers of one field of every line (or of
// every field), read as RFC 4180 reads fields, from one input block by
// block or held whole in memory.
//
// A field runs to the next delimiter or line end (LF, CRLF or a lone CR).
// One that begins with a double quote, after spaces or tabs, is quoted: it
// runs to its closing quote, holding delimiters, line ends and doubled
// quotes, which stand for one; what follows the closing quote up to the
// delimiter is part of it. The quotes and the whitespace around the text
// are taken off before the number grammar (number_grammar.hpp) reads it
// whole. A line with no byte at all is no line of fields: it is skipped.
//
// Four units: field_scanner.hpp finds where fields and lines end (the
// state of the scan is its scan_state), chosen_field.hpp says which field
// is wanted and reads the header, field_value.hpp makes a field's bytes a
// text and a number, and this one ties them and says what is an error.
//
// Advice for hackers: the traps. field_reader_test.cpp has cases of them,
// and field_reader_reference_test.cpp checks the reader against one that
// takes a character at a time, on random files through random blocks.
// - A CRLF is one line end, also when its CR ends a chunk of 64 bytes or a
//   window and its LF begins the next: the scanner remembers where that LF
//   would be (lf_of_crlf_). The fast path leaves a CR at a chunk's end to
//   the slow one.
// - A quote at a chunk's or a window's edge: whether a second one follows
//   is known only at the next byte (scan_state::quote_in_quotes, waiting at
//   after_quote_).
// - A doubled quote within quotes is one quote, and the field goes on.
// - Line ends within quotes belong to the field, but they are lines: counted,
//   so that --strict names the line a field begins on (quote_line_) and every
//   later line right; a CRLF within quotes is one.
// - Text after the closing quote is part of the field, up to the delimiter
//   (scan_state::after_quotes); a quote there is a byte of it.
// - Spaces and tabs before the opening quote leave the field quoted; any
//   other byte makes the quote a byte of the field, also when that byte has
//   already left the window (scan_state::cut_text). Spaces around the text
//   are taken off, inside the quotes and out.
// - A header that holds the name twice is an error, not a choice of the
//   first (chosen_field.hpp); no line at all is no header and no value.
// - A decimal comma: "1,5" is 1.5, and a text with a point is no number
//   (field_value.hpp); a quoted "1,5" is one field whatever the delimiter.
// - The empty line (no byte at all, not even a space) is no line of fields:
//   no value, no error, and not the header; but it is a line in the count.
// - The last line may have no line end: the end of the input ends it, and
//   an unclosed quote runs to there (--strict refuses it).
// - Byte order marks and UTF-16 are handled below this reader (the windows,
//   decoding_source.hpp): it sees UTF-8 with no mark.
#pragma once

#include "base/run_options.hpp"
#include "fields/chosen_field.hpp"
#include "fields/field_scanner.hpp"
#include "fields/field_value.hpp"
#include "input/input_window.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace stddev::fields {

// The numbers of the chosen fields of one input, in order.
//
// A field that is empty, or missing from a line with fewer fields, is a
// missing value; one that is no number is skipped. With `strict`, either
// is a data_error "NAME:LINE: ...", LINE the line the field begins on;
// only the first line's field may be no number (a header of words).
// With a `name`, the first line is the header, and a header that holds the
// name never or twice is a usage_error; an input with no line holds no
// header and no value.
class field_reader {
public:
    // The text of one input through `window` (input_window.hpp); `input`
    // names it in messages (a FILE operand, "-" for standard input).
    field_reader(std::unique_ptr<tokens::input_window> window, const field_choice& choice, bool strict,
                 std::string input);

    // Called each time the window has moved on.
    void after_each_move(std::function<void()> call) { after_move_ = std::move(call); }

    // The values of the next numbers into `out`: how many, up to its
    // size; 0 only at the end (or for no room). Gives those it has before
    // it reads on.
    std::size_t next_numbers(std::span<double> out);

private:
    // Each gives the value of the field it ended, if any.
    std::optional<double> end(scan_event ended, std::size_t i);
    std::optional<double> end_field(std::size_t i);
    std::optional<double> end_line(std::size_t i);

    const bool strict_;
    const std::string input_;
    std::function<void()> after_move_;
    chosen_field chosen_;
    field_scanner scanner_;
    field_value value_;
};

}  // namespace stddev::fields
