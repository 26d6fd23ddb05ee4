// Windows: the text conversions of platform_windows.cpp, for the other
// Windows units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stddev::platform::windows {

// UTF-16 to UTF-8 and back; invalid input becomes U+FFFD.
std::string utf8_of(const wchar_t* text, std::size_t size);
std::wstring utf16_of(std::string_view text);

// The system's text for the error code `err`, as platform_windows.cpp
// words its own failures.
std::string error_text(unsigned long err);

}  // namespace stddev::platform::windows
