// Line ends counted over a text that comes in pieces, for messages that
// name a line ("NAME:LINE: WHAT", strict_errors.hpp).
#pragma once

#include <cstdint>
#include <string_view>

namespace stddev {

// LF, CRLF and a lone CR each end a line, also when a CRLF is cut between
// two pieces.
class line_counter {
public:
    void count(std::string_view piece);
    // The lines ended so far.
    std::uint64_t ended() const { return ended_; }

private:
    std::uint64_t ended_ = 0;
    bool after_cr_ = false;  // the last piece ended with a CR
};

}  // namespace stddev
