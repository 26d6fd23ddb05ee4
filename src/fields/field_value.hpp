// What a field's bytes hold: its text, quotes and the whitespace around it
// taken off, and the number that text is, in the number grammar
// (number_grammar.hpp), with a decimal comma if asked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stddev::fields {

class field_value {
public:
    // With `decimal_comma`, "1,5" is 1.5, and a text with a point is no
    // number: the point may be a separator of thousands.
    explicit field_value(bool decimal_comma) : decimal_comma_(decimal_comma) {}

    // The text of a field from its bytes, `raw` from its first byte to its
    // end: of a quoted one, what stands between the quotes, a doubled quote
    // as one, then what follows the closing quote as it is; then without
    // whitespace at either end. Good until the next call.
    std::string_view text(std::string_view raw, bool quoted);

    // The number a text from text() is, when it is one and not empty.
    std::optional<double> number(std::string_view text);

private:
    const bool decimal_comma_;
    std::string unquoted_;    // a quoted field's text
    std::string comma_read_;  // a field with a decimal comma, read with a point
    std::string scratch_;     // parse_number's
};

}  // namespace stddev::fields
