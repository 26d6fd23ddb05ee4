// The standard streams: the terminal tests, blocks of standard input, and
// checked writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace stddev::platform {

// Whether standard input / output / error is an interactive terminal.
bool stdin_is_terminal();
bool stdout_is_terminal();
bool stderr_is_terminal();

// Reads up to `cap` bytes of standard input into `buf`; returns how many,
// 0 only at the end of input. Interrupted reads are retried.
// Throws io_error "cannot read standard input: REASON".
std::size_t read_stdin(char* buf, std::size_t cap);

#ifndef _WIN32
// Whether a read of standard input would return at once: input is waiting
// (on a terminal in canonical mode, a whole line or a Ctrl-D) or it has
// ended. Asked by the line editor, which only POSIX systems have.
bool stdin_ready();
#endif

// The size in bytes of standard input when it is a regular file; nothing
// when it is not one or cannot be examined.
std::optional<std::uint64_t> stdin_file_size();

// The two output streams.
enum class stream { out, err };

// Writes all of `text` to the stream, retrying partial and interrupted
// writes. Throws io_error "write error: REASON".
void write_all(stream s, std::string_view text);

// The line end of output lines on this platform: "\r\n" on Windows, as its
// console programs write, "\n" elsewhere.
#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
#else
inline constexpr std::string_view line_end = "\n";
#endif

// Best effort for a failure report: `text` and a line end on standard error.
void write_error_line(std::string_view text) noexcept;

// Closes standard output, so a failure the system reports only then is
// not lost. Throws io_error "write error: REASON".
void close_stdout();

}  // namespace stddev::platform
