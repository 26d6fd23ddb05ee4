#include "platform/replacing_file.hpp"

#include "platform/windows_files.hpp"
#include "platform/windows_text.hpp"
#include "quoting.hpp"

#include <utility>

namespace stddev::platform {

namespace {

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
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) windows::throw_io_error("cannot open " + quoted_name(path_), ::GetLastError());
        handle_ = reinterpret_cast<std::intptr_t>(h);
        return;
    }
    // A fresh name beside the file.
    std::wstring name;
    HANDLE h = windows::create_fresh_file(directory_of(wide) + L"." + base_name_of(wide) + L".", L"", GENERIC_WRITE,
                                          FILE_ATTRIBUTE_NORMAL, name);
    if (h == INVALID_HANDLE_VALUE) windows::throw_io_error("cannot open " + quoted_name(path_), ::GetLastError());
    handle_ = reinterpret_cast<std::intptr_t>(h);
    temporary_ = windows::utf8_of(name.c_str(), name.size());
}

replacing_file::~replacing_file() {
    if (handle_ != -1) ::CloseHandle(windows::handle_of(handle_));
    if (!temporary_.empty()) ::DeleteFileW(windows::utf16_of(temporary_).c_str());
}

void replacing_file::write(std::string_view bytes) {
    if (const DWORD err = windows::write_all(windows::handle_of(handle_), bytes); err != 0) {
        windows::throw_io_error("cannot write " + quoted_name(path_), err);
    }
}

void replacing_file::commit() {
    HANDLE h = windows::handle_of(std::exchange(handle_, -1));
    if (!temporary_.empty() && !::FlushFileBuffers(h)) {
        const DWORD err = ::GetLastError();
        ::CloseHandle(h);
        windows::throw_io_error("cannot write " + quoted_name(path_), err);
    }
    if (!::CloseHandle(h)) windows::throw_io_error("cannot write " + quoted_name(path_), ::GetLastError());
    if (temporary_.empty()) return;
    if (!::MoveFileExW(windows::utf16_of(temporary_).c_str(), windows::utf16_of(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        windows::throw_io_error("cannot write " + quoted_name(path_), ::GetLastError());
    }
    temporary_.clear();
}

}  // namespace stddev::platform
