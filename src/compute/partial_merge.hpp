// The merge of partial results (partial_line.hpp): the states of every
// partial line of the inputs added exactly, as if their values had been
// read by one process.
#pragma once

#include "input/block_source.hpp"
#include "compute/exact_moments.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace stddev {

// Adds to `into` the state of each line of `source`, in order. A line ends
// at LF or CR LF, the last one also at the end of input; every line must be
// a partial line (an empty one is not). Throws input_error "NAME:LINE:
// REASON", NAME being `name` and LINE counted from 1, with
// read_partial_line's refusal, "line too long for a partial result" past
// partial_line_max bytes (no more of it is held), or "count of values
// beyond 2^64 - 1" when the counts no longer fit; `into` then holds the
// lines before it. Throws what `source` throws.
void add_partial_lines(const tokens::block_source& source, std::string_view name, exact_moments& into);

// The same for each of the inputs `names` in turn ("-", or no name at all,
// standard input), each read as text: a UTF-8 byte order mark skipped,
// UTF-16 decoded (decoding_source.hpp). Each is named in messages as
// operand_name names it. Every one is checked as platform::check_input
// does before any is read.
void add_partial_lines(const std::vector<std::string>& names, exact_moments& into);

}  // namespace stddev
