// Windows: what the Windows units of the platform layer share about file
// handles: the handle a class keeps, writing all of a text, the size of a
// disk file, and a file under a fresh name.
#pragma once

#include "platform/windows_api.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stddev::platform::windows {

// The handle kept in a class's std::intptr_t handle.
inline HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Writes all of `text` to the file or pipe `h` with WriteFile, retrying
// partial writes. Gives 0, or the error of the failure (ERROR_WRITE_FAULT
// for a write that took nothing).
DWORD write_all(HANDLE h, std::string_view text);

// The size of the disk file open on `h`; nothing for anything else.
std::optional<std::uint64_t> disk_file_size(HANDLE h);

// Makes a new file `prefix` + a fresh part + `suffix` with CreateFileW's
// `access` and `flags_and_attributes`, shared as `share` says (with no one
// by default): the fresh part is the process id, the time and a count,
// tried until a name is free. Gives the handle and sets `name`, or gives
// INVALID_HANDLE_VALUE with the error for GetLastError.
HANDLE create_fresh_file(const std::wstring& prefix, std::wstring_view suffix, DWORD access, DWORD flags_and_attributes,
                         std::wstring& name, DWORD share = 0);

}  // namespace stddev::platform::windows
