// Windows: what every Windows unit of the platform layer shares: the
// conversions between the program's UTF-8 and the system's UTF-16, the
// system's text for an error and the one form of a failure, the console
// check, and the most one ReadFile or WriteFile is given.
#pragma once

#include "platform/windows_api.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace stddev::platform::windows {

// UTF-16 to UTF-8 and back; invalid input becomes U+FFFD. `text` of
// utf16_of must be shorter than INT_MAX bytes.
std::string utf8_of(const wchar_t* text, std::size_t size);
std::wstring utf16_of(std::string_view text);

// The system's text for error `err` on one line, without the closing full
// stop, like strerror's texts: "The pipe is being closed".
std::string error_text(DWORD err);

// Throws io_error "WHAT: REASON" with the system's text for `err`, as
// throw_io_error does with errno values.
[[noreturn]] void throw_io_error(std::string_view what, DWORD err);

// Whether `h` is a console, not only a character device: _isatty is true
// for NUL too.
bool is_console(HANDLE h);

// At most this much in one ReadFile or WriteFile, so a size always fits a DWORD.
inline constexpr std::size_t max_io = std::size_t{1} << 30;

}  // namespace stddev::platform::windows
