/*
 * Builds the new content in a uniquely named file beside the target and moves it over the target
 * at commit(). Directories and devices are opened directly instead, which leaves temporary_ empty,
 * and commit() then only closes the handle. A handle_ of -1 means nothing is open, so no write may
 * follow commit(). If the object goes while temporary_ is still set, the destructor deletes that
 * file.
 */
#include "platform/replacing_file.hpp"

#include "platform/windows_text.hpp"
#include "quoting.hpp"

#include <algorithm>
#include <utility>

namespace stddev::platform {

namespace {

HANDLE handle_of(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The directory part of `path`, with its separator ("" in the working
// directory).
std::wstring directory_of(const std::wstring& path) {
    const std::size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

std::wstring base_name_of(const std::wstring& path) {
    const std::size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

}  // namespace

replacing_file::replacing_file(std::string path) : path_(std::move(path)), target_(path_) {
    const std::wstring wide = windows::utf16_of(path_);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // The invalid value has all its bits set, so it must be ruled out before the mask is tested; a
    // missing file takes the temporary path below.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) windows::throw_io_error("cannot open " + quoted_name(path_), ::GetLastError());
        handle_ = reinterpret_cast<std::intptr_t>(h);
        return;
    }
    // A fresh name beside the file: the process id and a count, tried
    // until free.
    const std::wstring base =
        directory_of(wide) + L"." + base_name_of(wide) + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-";
    // Only a name already taken leads to another try, up to attempt 100; other errors are thrown
    // at once. CREATE_NEW refuses an existing file, so none is overwritten.
    for (unsigned attempt = 0;; ++attempt) {
        const std::wstring name = base + std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(attempt);
        HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(h);
            temporary_ = windows::utf8_of(name.c_str(), name.size());
            return;
        }
        const DWORD err = ::GetLastError();
        if (err != ERROR_FILE_EXISTS || attempt == 100)
            windows::throw_io_error("cannot open " + quoted_name(path_), err);
    }
}

replacing_file::~replacing_file() {
    // Closed before the deletion: the temporary file was opened with no sharing, so it cannot be
    // deleted while this handle is open.
    if (handle_ != -1) ::CloseHandle(handle_of(handle_));
    if (!temporary_.empty()) ::DeleteFileW(windows::utf16_of(temporary_).c_str());
}

void replacing_file::write(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so a large block goes out in pieces of at most max_io
        // bytes.
        const auto n = static_cast<DWORD>(std::min(left, windows::max_io));
        // A success that wrote nothing counts as a failure, as the loop would otherwise never end.
        // If no error code is set, ERROR_WRITE_FAULT supplies the reason.
        if (!::WriteFile(handle_of(handle_), p, n, &written, nullptr) || written == 0) {
            const DWORD err = written == 0 && ::GetLastError() == 0 ? ERROR_WRITE_FAULT : ::GetLastError();
            windows::throw_io_error("cannot write " + quoted_name(path_), err);
        }
        p += written;
        left -= written;
    }
}

void replacing_file::commit() {
    HANDLE h = handle_of(std::exchange(handle_, -1));
    if (!temporary_.empty() && !::FlushFileBuffers(h)) {
        const DWORD err = ::GetLastError();
        ::CloseHandle(h);
        windows::throw_io_error("cannot write " + quoted_name(path_), err);
    }
    // The move needs the handle closed, since the file was opened without sharing.
    if (!::CloseHandle(h)) windows::throw_io_error("cannot write " + quoted_name(path_), ::GetLastError());
    if (temporary_.empty()) return;
    if (!::MoveFileExW(windows::utf16_of(temporary_).c_str(), windows::utf16_of(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        windows::throw_io_error("cannot write " + quoted_name(path_), ::GetLastError());
    }
    // Reached only after a successful move; until then the destructor would delete the temporary
    // file.
    temporary_.clear();
}

}  // namespace stddev::platform
