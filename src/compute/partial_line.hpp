// The partial result: one line of text that holds the whole state of
// exact_moments, so that sums made by many processes, in any order, merge
// into the deviation of all their values. doc/partial.md describes the
// line as an interface that stays stable:
//
//   stddev-partial 1 COUNT SUM SQUARES FLAG CHECK
//
// 1 is the format's version; COUNT the number of values, in decimal; SUM
// the sum of the finite values in units of 2^-1074 and SQUARES the sum of
// their squares in units of 2^-2148, both in lower-case hexadecimal with
// no leading zero (SUM with "-" when negative); FLAG "finite", or
// "nonfinite" when an infinity or a NaN was among the values; CHECK the
// CRC-32 of everything before the space in front of it, in eight
// lower-case hexadecimal digits. One space between fields.
#pragma once

#include "compute/exact_moments.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stddev {

// The tag and the version that start every partial line.
inline constexpr std::string_view partial_tag = "stddev-partial";
inline constexpr std::string_view partial_version = "1";

// No partial line is longer, its line end left out (the longest there can
// be is about 1700 bytes).
inline constexpr std::size_t partial_line_max = 4096;

// The partial line of `state`, without a line end.
std::string partial_line(const exact_state& state);

// What read_partial_line makes of a line: its state, or why it is none.
struct partial_reading {
    std::optional<exact_state> state;
    std::string refusal;  // when there is no state: "not a partial result", ...
};

// The state of `line` (without its line end), when it is a partial line
// in the form partial_line writes and its state is one that real values
// can have: COUNT below 2^64; with no value, both sums zero and FLAG
// "finite"; |SUM| <= COUNT 2^2098 and SQUARES <= COUNT 2^4196 (a double is
// below 2^1024); SUM^2 <= COUNT SQUARES, as for any real values. So no
// line, however made, gives a merge more than a few thousand bits to add.
// Refusals, checked in this order:
//   "not a partial result"                     not starting with the tag
//   "unknown version 'V' of a partial result"
//   "damaged or truncated partial result"       CHECK missing or wrong
//   "malformed partial result"                  CHECK right, a field wrong
//   "partial result out of bounds"              sums no values can have
partial_reading read_partial_line(std::string_view line);

}  // namespace stddev
