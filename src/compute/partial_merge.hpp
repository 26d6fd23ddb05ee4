// The merge of partial results (partial_line.hpp): the partial lines of
// the inputs read and checked, their states handed on in order to be added
// exactly, as if their values had been read by one process.
#pragma once

#include "compute/exact_moments.hpp"
#include "input/block_source.hpp"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace stddev {

// Reads the partial lines of one input after another, and gives the state
// of each, in order, to a sink: a merge's exact sums.
class partial_line_reader {
public:
    using state_sink = std::function<void(const exact_state& state)>;

    explicit partial_line_reader(state_sink sink) : sink_(std::move(sink)) {}

    // Reads every line of `text`, the input `name` (a FILE operand, "-" for
    // standard input), to its end. A line ends at LF or CR LF, the last one
    // also at the end of input; every line must be a partial line (an
    // empty one is not). Throws data_error "NAME:LINE: REASON"
    // (throw_data_error), LINE counted from 1 in each input, with
    // read_partial_line's refusal, "line too long for a partial result"
    // past partial_line_max bytes (no more of it is held), or "count of
    // values beyond 2^64 - 1" when the counts of the states given, over
    // every input read, no longer fit; the sink then has the lines before
    // it. Throws what `text` or the sink throws.
    void read(const tokens::block_source& text, std::string_view name);

private:
    void take(std::string_view line, std::string_view name, std::uint64_t number);

    state_sink sink_;
    std::uint64_t count_ = 0;  // of the values of the states given
};

}  // namespace stddev
