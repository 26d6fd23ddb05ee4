// Whether the default computation's text is the correctly rounded one: an
// interval that surely holds the exact deviation of the values, from what
// the two passes computed, and the test that every point of it rounds to
// the same text. Where the interval cannot decide, the exact sums of
// exact_moments.hpp do, over the same values.
#pragma once

#include "compute/result_line.hpp"
#include "compute/stddev.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stddev {

// Bounds on the exact sample standard deviation: low <= σ <= high.
struct deviation_bounds {
    double low;
    double high;
};

// The most values exact_deviation_bounds bounds: its factors of the count
// stay small against 1 up to it.
inline constexpr std::uint64_t max_bounded_count = std::uint64_t{1} << 40;

// Bounds on the exact sample standard deviation (divisor n - 1) of the `n`
// values that a traced stddev_real went over, from its trace alone: none
// when the trace holds an infinity or a NaN (an overflowing sum, or one
// among the values) or n lies outside 2 to max_bounded_count.
std::optional<deviation_bounds> exact_deviation_bounds(std::uint64_t n, const two_pass_trace& trace);

// Whether every real from bounds.low to bounds.high rounds to `text` with
// `digits` decimals (0 to text::max_fixed_digits), as text::fixed rounds.
bool rounds_to(const deviation_bounds& bounds, std::string_view text, unsigned digits);

// The note after a result that is not the exact deviation: "stddev:
// warning: the computation lost digits on these values; their exact
// deviation is EXACT (--exact prints it)".
std::string lost_digits_note(std::string_view exact);

// The default's line for the n >= 2 values of `data`, with `digits`
// decimals (0 to text::max_fixed_digits), and lost_digits_note when it is
// not the exact deviation correctly rounded: a traced stddev_real, its
// bounds, and only when they do not decide, the exact sums over the
// values once more. Throws as stddev_real, but for ml::overflow
// noted_failure with its message and the note.
result_line checked_stddev(const value_chunks& data, std::uint64_t n, unsigned digits);

}  // namespace stddev
