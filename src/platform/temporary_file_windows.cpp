#include "platform/temporary_file.hpp"

#include "platform/windows_files.hpp"
#include "platform/windows_text.hpp"
#include "text/quoting.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace stddev::platform {

// Windows files always have a name; FILE_FLAG_DELETE_ON_CLOSE removes it
// when the last handle closes, which the system does however the process
// ends. The name is fresh.
temporary_file::temporary_file(std::string dir) : dir_(std::move(dir)) {
    std::wstring prefix = windows::utf16_of(dir_);
    if (!prefix.empty() && prefix.back() != L'\\' && prefix.back() != L'/') prefix.push_back(L'\\');
    prefix += L"stddev-";
    std::wstring name;
    HANDLE h = windows::create_fresh_file(prefix, L".tmp", GENERIC_READ | GENERIC_WRITE,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, name);
    if (h == INVALID_HANDLE_VALUE) {
        windows::throw_io_error("cannot write a temporary file in " + quoted_name(dir_), ::GetLastError());
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

temporary_file::~temporary_file() { ::CloseHandle(windows::handle_of(handle_)); }

void temporary_file::write(const void* data, std::size_t size) {
    const DWORD err =
        windows::write_all(windows::handle_of(handle_), std::string_view(static_cast<const char*>(data), size));
    if (err != 0) windows::throw_io_error("cannot write a temporary file in " + quoted_name(dir_), err);
}

std::size_t temporary_file::read_at(std::uint64_t offset, void* buf, std::size_t size) const {
    auto p = static_cast<char*>(buf);
    std::size_t got = 0;
    while (got < size) {
        // On a handle opened without FILE_FLAG_OVERLAPPED the offset in
        // OVERLAPPED positions the read, and the read waits until done.
        OVERLAPPED at{};
        const std::uint64_t from = offset + got;
        at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD n = 0;
        const auto want = static_cast<DWORD>(std::min(size - got, windows::max_io));
        if (!::ReadFile(windows::handle_of(handle_), p + got, want, &n, &at)) {
            const DWORD err = ::GetLastError();
            if (err == ERROR_HANDLE_EOF) break;
            windows::throw_io_error("cannot read a temporary file in " + quoted_name(dir_), err);
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

// The directory Windows gives for temporary files: TMP, TEMP or the
// profile's, by GetTempPath2W where the system has it (Windows 11 and
// Server 2022 on; for a process of the system account it is the system's
// own directory), GetTempPathW elsewhere. TMPDIR means nothing here.
std::string temporary_directory() {
    using get_temp_path = DWORD(WINAPI*)(DWORD, LPWSTR);
    get_temp_path get = ::GetTempPathW;
    if (HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll")) {
        if (FARPROC p = ::GetProcAddress(kernel, "GetTempPath2W"))
            get = reinterpret_cast<get_temp_path>(reinterpret_cast<void (*)()>(p));
    }
    wchar_t value[MAX_PATH + 1];
    DWORD n = get(static_cast<DWORD>(std::size(value)), value);
    if (n == 0 || n >= std::size(value)) return ".";
    // Without its closing backslash, as a directory is named in messages.
    if (n > 3 && value[n - 1] == L'\\') --n;
    return windows::utf8_of(value, n);
}

}  // namespace stddev::platform
