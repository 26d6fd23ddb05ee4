#include "platform/windows_files.hpp"

#include "platform/windows_text.hpp"

#include <algorithm>

namespace stddev::platform::windows {

DWORD write_all(HANDLE h, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteFile(h, p, static_cast<DWORD>(std::min(left, max_io)), &written, nullptr)) return ::GetLastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        p += written;
        left -= written;
    }
    return 0;
}

std::optional<std::uint64_t> disk_file_size(HANDLE h) {
    LARGE_INTEGER size{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &size) || size.QuadPart < 0) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

HANDLE create_fresh_file(const std::wstring& prefix, std::wstring_view suffix, DWORD access, DWORD flags_and_attributes,
                         std::wstring& name, DWORD share) {
    const std::wstring base = prefix + std::to_wstring(::GetCurrentProcessId()) + L"-";
    for (unsigned attempt = 0;; ++attempt) {
        std::wstring tried = base + std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(attempt);
        tried.append(suffix);
        HANDLE h = ::CreateFileW(tried.c_str(), access, share, nullptr, CREATE_NEW, flags_and_attributes, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            name = std::move(tried);
            return h;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100) return INVALID_HANDLE_VALUE;
    }
}

}  // namespace stddev::platform::windows
