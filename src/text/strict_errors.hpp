// What --strict refuses, told in one form: "NAME:LINE: WHAT", the name as
// every name is shown (quoting.hpp), lines counted from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stddev {

// The most characters of a token that a message shows.
inline constexpr std::size_t shown_token_chars = 40;

// "'TOKEN' is not a number": the token quoted as an argument is, its first
// shown_token_chars characters only, "..." after the quotes when cut.
std::string not_a_number_message(std::string_view token);

// Throws data_error "NAME:LINE: WHAT", `name` as operand_name shows it.
[[noreturn]] void throw_data_error(std::string_view name, std::uint64_t line, std::string_view what);

// Line ends counted over a text that comes in pieces: LF, CRLF and a lone
// CR each end a line, also when a CRLF is cut between two pieces.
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
