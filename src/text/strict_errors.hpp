// The one form of a message that refuses an input's content, "NAME:LINE:
// WHAT", the name as every name is shown (quoting.hpp), lines counted from
// 1: what --strict refuses, and a line of --merge that is not a partial
// result. The lines are counted by their readers (line_counter.hpp, the
// field reader, the merge).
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

// Throws data_error "NAME:LINE: WHAT", NAME being `name` (a FILE operand,
// "-" for standard input) as operand_name shows it.
[[noreturn]] void throw_data_error(std::string_view name, std::uint64_t line, std::string_view what);

}  // namespace stddev
