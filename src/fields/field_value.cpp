/*
 * Makes the bytes of one field a text, without its quotes and outer whitespace, and that text a
 * number. The buffers are members used again for each field, so the text of a quoted field lasts
 * only until the next quoted one.
 */
#include "fields/field_value.hpp"

#include "numbers/number_grammar.hpp"
#include "numbers/token_reader.hpp"

#include <algorithm>

namespace stddev::fields {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void unquote(std::string_view raw, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < raw.size() && is_blank(raw[i])) ++i;
    ++i;  // the opening quote
    for (; i < raw.size(); ++i) {
        if (raw[i] != '"') {
            out.push_back(raw[i]);
        } else if (i + 1 < raw.size() && raw[i + 1] == '"') {
            out.push_back('"');
            ++i;
        } else {
            // What follows the closing quote is kept as it stands: "a""b"c gives a"bc.
            out.append(raw.substr(i + 1));
            return;
        }
    }
}

}  // namespace

std::string_view field_value::text(std::string_view raw, bool quoted) {
    if (!quoted) return tokens::strip(raw);
    unquote(raw, unquoted_);
    return tokens::strip(unquoted_);
}

std::optional<double> field_value::number(std::string_view text) {
    std::string_view numeral = text;
    if (decimal_comma_) {
        // Must come before the commas are replaced: afterwards a point in the text would look like
        // a decimal comma.
        if (text.find('.') != std::string_view::npos) return std::nullopt;
        comma_read_.assign(text);
        std::replace(comma_read_.begin(), comma_read_.end(), ',', '.');
        numeral = comma_read_;
    }
    return tokens::parse_number(numeral, scratch_);
}

}  // namespace stddev::fields
