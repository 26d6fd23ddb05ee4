// Number tokens: splitting UTF-8 text at whitespace, and converting a token
// to the nearest double.
//
// Whitespace is every Unicode space, line or paragraph separator plus tab,
// LF, VT, FF, CR, U+001C..U+001F and U+0085. Each maximal invalid UTF-8
// subpart counts as one character that is neither whitespace nor a digit, so
// it never swallows a neighbour: "1 \xE2\x80 2" has the tokens 1, "\xE2\x80"
// and 2.
//
// The grammar of a number, which must be the whole token:
//   [+|-] ( numeral | inf | infinity | nan )     words in any letter case
//   numeral  = digits [. [digits]] [exponent] | . digits [exponent]
//   exponent = (e|E) [+|-] digits
// where a digit is a decimal digit of any script, and single underscores may
// stand between two digits of a run. A magnitude beyond the doubles gives an
// infinity, one below the smallest subnormal gives zero.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stddev::tokens {

// The double that `token` denotes, or nothing when it is not a number.
std::optional<double> parse_number(std::string_view token);

// Same, with a caller's scratch buffer for tokens that need rewriting
// (underscores, digits of other scripts), so a loop allocates at most once.
std::optional<double> parse_number(std::string_view token, std::string& scratch);

// Calls `on_token` for each token of a complete text, in order.
void for_each_token(std::string_view text, const std::function<void(std::string_view)>& on_token);

// `text` without whitespace at either end.
std::string_view strip(std::string_view text);

// The first character of `bytes` (not empty), decoded as the tokenizer
// does: `len` bytes make it up, or make up one maximal invalid subpart
// (`valid` false). `truncated`: `bytes` ends inside a sequence that is
// valid so far, so more bytes may complete it.
struct utf8_char {
    char32_t cp;
    std::size_t len;
    bool valid;
    bool truncated;
};
utf8_char decode_utf8(std::string_view bytes);

// A source of input blocks: fills up to `cap` bytes of `buf` and gives how
// many, 0 only at the end of input.
using block_source = std::function<std::size_t(char* buf, std::size_t cap)>;

// Reads the tokens of a whole input, block by block, with no limit on the
// length of a line or a token. A UTF-8 byte order mark at the very start
// is skipped.
class token_reader {
public:
    explicit token_reader(block_source source, std::size_t block_size = std::size_t{1} << 20);

    // The next token, valid until the next call; nothing at the end.
    std::optional<std::string_view> next();

    // The value of the next token that is a number, skipping those that are
    // not; false at the end. The same values as next() and parse_number(),
    // in one pass over the common plain ASCII numbers.
    bool next_number(double& value);

private:
    bool refill();

    block_source source_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;   // start of unscanned input in buf_
    std::size_t end_ = 0;   // end of input held in buf_
    bool eof_ = false;
    bool at_start_ = true;  // nothing read yet: a byte order mark may follow
    std::string scratch_;   // for tokens that parse_number must rewrite
};

// Reads an input line by line. A line ends at LF, CR LF or a lone CR; the
// line end is not part of the line. A last line without a line end counts.
class line_reader {
public:
    explicit line_reader(block_source source);

    // The next line into `line`; false at the end of input.
    bool next(std::string& line);

private:
    block_source source_;
    std::string pending_;    // input read but not yet given out
    bool eof_ = false;
    bool skip_lf_ = false;   // the last line ended with CR: a LF after it belongs to it
    bool at_start_ = true;
};

}  // namespace stddev::tokens
