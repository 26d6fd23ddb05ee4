// The lines of an input, for interactive mode.
#pragma once

#include "input/block_source.hpp"

#include <string>

namespace stddev::tokens {

// Reads an input line by line. A line ends at LF, CR LF or a lone CR; the
// line end is not part of the line. A last line without a line end counts.
// A UTF-8 byte order mark at the very start is skipped.
class line_reader {
public:
    explicit line_reader(block_source source);

    // The next line into `line`; false at the end of input.
    bool next(std::string& line);

private:
    block_source source_;
    std::string pending_;  // input read but not yet given out
    bool eof_ = false;
    bool skip_lf_ = false;  // the last line ended with CR: a LF after it belongs to it
    bool at_start_ = true;
};

}  // namespace stddev::tokens
