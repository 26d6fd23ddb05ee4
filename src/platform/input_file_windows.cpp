#include "platform/input_file.hpp"

#include "platform/standard_streams.hpp"
#include "platform/windows_text.hpp"
#include "program_error.hpp"

#include <algorithm>
#include <cerrno>

namespace stddev::platform {

namespace {

HANDLE handle_of(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

input_file::input_file(const std::string& name) : name_(name) {
    if (name == standard_input_name) return;
    // Backup semantics let a directory open, so that it is named as one
    // below rather than refused as "Access is denied".
    HANDLE h = ::CreateFileW(windows::utf16_of(name).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) windows::throw_io_error("cannot open " + name, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(h);
        throw_io_error("cannot open " + name, EISDIR);
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

input_file::~input_file() {
    if (handle_ != -1) ::CloseHandle(handle_of(handle_));
}

std::size_t input_file::read(char* buf, std::size_t cap) {
    if (handle_ == -1) return read_stdin(buf, cap);
    DWORD got = 0;
    const auto n = static_cast<DWORD>(std::min(cap, windows::max_io));
    if (::ReadFile(handle_of(handle_), buf, n, &got, nullptr)) return got;
    DWORD err = ::GetLastError();
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return 0;
    windows::throw_io_error("cannot read " + name_, err);
}

std::optional<std::uint64_t> regular_file_size(const std::string& name) {
    if (name == standard_input_name) return stdin_file_size();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(windows::utf16_of(name).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return std::nullopt;
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace stddev::platform
