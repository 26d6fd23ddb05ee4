// The grammar of a number token and its conversion to the nearest double:
// any token, its plain numerals by the last rung of conversion_ladder.hpp.
//
// The grammar of a number, which must be the whole token:
//   [+|-] ( numeral | inf | infinity | nan )     words in any letter case
//   numeral  = digits [. [digits]] [exponent] | . digits [exponent]
//   exponent = (e|E) [+|-] digits
// where a digit is a decimal digit of any script, and single underscores may
// stand between two digits of a run. A magnitude beyond the doubles gives an
// infinity, one below the smallest subnormal gives zero.
#pragma once

#include "numbers/conversion_ladder.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace stddev::tokens {

// The double that `token` denotes, or nothing when it is not a number.
std::optional<double> parse_number(std::string_view token);

// Same, with a caller's scratch buffer for tokens that need rewriting
// (underscores, digits of other scripts), so a loop allocates at most once.
std::optional<double> parse_number(std::string_view token, std::string& scratch);

// Whether `text` is `lower_word` with ASCII letters in either case: how the
// words of the grammar, and the driver's "exit", are recognised.
bool equals_ignoring_case(std::string_view text, std::string_view lower_word);

}  // namespace stddev::tokens
