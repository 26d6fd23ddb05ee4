#include "platform/directory.hpp"

#include "platform/windows_text.hpp"

#include <cerrno>

#include <direct.h>

namespace stddev::platform {

// The C runtime's _wmkdir, as the C++ library's create_directory calls it:
// its errno values, and their texts, are the ones the program has always
// shown.
std::error_code create_directory(const std::string& path) {
    const std::wstring wide = windows::utf16_of(path);
    if (::_wmkdir(wide.c_str()) == 0) return {};
    const int err = errno;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (err == EEXIST && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    return {err, std::generic_category()};
}

}  // namespace stddev::platform
