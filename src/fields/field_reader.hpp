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
#pragma once

#include "base/run_options.hpp"
#include "input/input_window.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    void refill();
    void load_chunk();
    std::size_t take_common(std::span<double> out, std::size_t n);
    void skip_to_target(std::uint64_t& mask, std::size_t& field_no, std::size_t& field_begin) const;
    void take(std::size_t i, std::span<double> out, std::size_t& n);
    void end_field(std::size_t i, std::span<double> out, std::size_t& n);
    void end_line(std::size_t i, std::span<double> out, std::size_t& n);
    void start_field(std::size_t i);
    bool opens_quotes(std::size_t i) const;
    std::uint64_t field_line() const;
    bool wanted() const;
    std::string_view field_text(std::size_t i);
    void convert(std::string_view text, std::span<double> out, std::size_t& n);
    void take_header();

    static constexpr std::size_t every_field = SIZE_MAX;

    // The choice.
    char delimiter_;
    bool decimal_comma_;
    bool strict_;
    std::string name_;  // the header's name to find, until found
    std::string input_;
    std::size_t target_;  // the field wanted, from 0, or every_field

    // The text at hand: the window's view data_[0, end_).
    std::unique_ptr<tokens::input_window> window_;
    std::function<void()> after_move_;
    const char* data_ = "";
    std::size_t end_ = 0;
    bool eof_ = false;  // the view is the last

    // The scan: the delimiters, quotes and line ends of 64 bytes at a time.
    std::size_t chunk_ = 0;        // where the chunk of mask_ starts
    std::uint64_t mask_ = 0;       // a bit for each of them not yet taken
    std::uint64_t lf_mask_ = 0;    // of the LFs among them
    std::uint64_t rare_mask_ = 0;  // of the quotes and CRs
    std::size_t scanned_ = 0;      // where the next chunk starts
    bool finished_ = false;        // the last line has been taken

    // The field being read.
    enum class quoting : unsigned char { none, open, closing };
    std::size_t field_no_ = 0;     // from 0 in its line
    std::size_t field_begin_ = 0;  // its first byte
    bool quoted_ = false;          // it began with a quote
    quoting quoting_ = quoting::none;
    std::size_t after_quote_ = 0;   // past the last quote seen within quotes
    bool dropped_ = false;          // bytes of it before field_begin_ have left the window
    bool dropped_text_ = false;     // and one of them was no space or tab
    std::string long_field_;        // those bytes, of a wanted field
    std::size_t lf_of_crlf_ = 0;    // past the last CR: an LF there ends no line
    std::uint64_t line_ = 1;        // the line at the scan
    std::uint64_t quote_line_ = 1;  // the line a quoted field began on
    bool first_line_ = true;        // no line of fields has ended yet
    std::vector<std::string> header_;
    std::string unquoted_;    // a quoted field's text
    std::string comma_read_;  // a field with a decimal comma, read with a point
    std::string scratch_;     // parse_number's
};

}  // namespace stddev::fields
