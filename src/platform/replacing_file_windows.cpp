#include "platform/replacing_file.hpp"

#include "platform/windows_files.hpp"
#include "platform/windows_text.hpp"
#include "text/quoting.hpp"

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

// Marks the file open on `h` to be deleted when its last handle closes,
// however the process ends, or takes the mark off. Gives whether it could.
bool mark_for_deletion(HANDLE h, bool marked) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = marked ? TRUE : FALSE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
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
    // A fresh name beside the file, marked for deletion at once. Shared for
    // deletion alone: MoveFileExW renames it while this handle is open.
    std::wstring name;
    HANDLE h = windows::create_fresh_file(directory_of(wide) + L"." + base_name_of(wide) + L".", L"",
                                          GENERIC_WRITE | DELETE, FILE_ATTRIBUTE_NORMAL, name, FILE_SHARE_DELETE);
    if (h == INVALID_HANDLE_VALUE) windows::throw_io_error("cannot open " + quoted_name(path_), ::GetLastError());
    handle_ = reinterpret_cast<std::intptr_t>(h);
    temporary_ = windows::utf8_of(name.c_str(), name.size());
    if (!mark_for_deletion(h, true)) {
        const DWORD err = ::GetLastError();
        discard();
        windows::throw_io_error("cannot open " + quoted_name(path_), err);
    }
}

replacing_file::~replacing_file() { discard(); }

void replacing_file::discard() noexcept {
    if (handle_ != -1) ::CloseHandle(windows::handle_of(std::exchange(handle_, -1)));
    if (temporary_.empty()) return;
    ::DeleteFileW(windows::utf16_of(temporary_).c_str());
    temporary_.clear();
}

void replacing_file::write(std::string_view bytes) {
    if (const DWORD err = windows::write_all(windows::handle_of(handle_), bytes); err != 0) {
        windows::throw_io_error("cannot write " + quoted_name(path_), err);
    }
}

void replacing_file::commit() {
    HANDLE h = windows::handle_of(handle_);
    if (temporary_.empty()) {
        handle_ = -1;
        if (!::CloseHandle(h)) windows::throw_io_error("cannot write " + quoted_name(path_), ::GetLastError());
        return;
    }
    // Removes the fresh file, then throws: a failure leaves the earlier
    // file and nothing else. The error is taken before anything else runs.
    auto fail = [this](DWORD err) {
        discard();
        windows::throw_io_error("cannot write " + quoted_name(path_), err);
    };
    if (!::FlushFileBuffers(h)) fail(::GetLastError());
    // Kept from here on: only a kill between this and the rename leaves the
    // hidden name.
    if (!mark_for_deletion(h, false)) fail(::GetLastError());
    if (!::MoveFileExW(windows::utf16_of(temporary_).c_str(), windows::utf16_of(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(::GetLastError());
    }
    temporary_.clear();
    handle_ = -1;
    if (!::CloseHandle(h)) windows::throw_io_error("cannot write " + quoted_name(path_), ::GetLastError());
}

}  // namespace stddev::platform
