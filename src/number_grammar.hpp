// The grammar of a number token and its conversion to the nearest double.
//
// The grammar of a number, which must be the whole token:
//   [+|-] ( numeral | inf | infinity | nan )     words in any letter case
//   numeral  = digits [. [digits]] [exponent] | . digits [exponent]
//   exponent = (e|E) [+|-] digits
// where a digit is a decimal digit of any script, and single underscores may
// stand between two digits of a run. A magnitude beyond the doubles gives an
// infinity, one below the smallest subnormal gives zero.
#pragma once

#include <fast_float/fast_float.h>

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <string_view>

namespace stddev::tokens {

// The double that `token` denotes, or nothing when it is not a number.
std::optional<double> parse_number(std::string_view token);

// Same, with a caller's scratch buffer for tokens that need rewriting
// (underscores, digits of other scripts), so a loop allocates at most once.
std::optional<double> parse_number(std::string_view token, std::string& scratch);

// The sign of a number: a leading '+' or '-' comes off `text`; true when it
// was '-'. At most one: what follows must not be a sign.
inline bool take_sign(std::string_view& text) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
    const bool negative = text[0] == '-';
    text.remove_prefix(1);
    return negative;
}

namespace detail {
// The value of a numeral, with no sign or a '-', whose magnitude lies beyond
// the doubles: an infinity when too large, zero when too small.
double out_of_range_value(std::string_view numeral);
}  // namespace detail

// Converts the ASCII numeral without sign at the start of [first, last) to
// the nearest double, as std::from_chars does in its general
// format, a magnitude out of range becoming an infinity or zero. Gives the end of the
// numeral, or nullptr when none starts there. Inline, for the readers'
// shortcut over plain numerals.
inline const char* convert_prefix(const char* first, const char* last, double& v) {
    // fast_float gives an infinity or zero for a magnitude out of range with
    // no error; a release that reports the range instead gets them here.
    const fast_float::from_chars_result r = fast_float::from_chars(first, last, v);
    if (r.ec == std::errc()) return r.ptr;
    if (r.ec != std::errc::result_out_of_range) return nullptr;
    v = detail::out_of_range_value(std::string_view(first, static_cast<std::size_t>(r.ptr - first)));
    return r.ptr;
}

// Whether `text` is `lower_word` with ASCII letters in either case: how the
// words of the grammar, and the driver's "exit", are recognised.
bool equals_ignoring_case(std::string_view text, std::string_view lower_word);

}  // namespace stddev::tokens
