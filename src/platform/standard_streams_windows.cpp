// Windows: the standard streams through their Win32 handles. The C runtime's
// streams are never used for them, so its text mode cannot turn "\r\n" into
// "\n" or stop at a Ctrl-Z byte: pipes and files pass as raw bytes. A
// console is read and written in UTF-16, converted from and to UTF-8 on the
// way, so the rest of the program sees UTF-8 whatever the console's code page.
#include "platform/standard_streams.hpp"

#include "platform/windows_console.hpp"
#include "platform/windows_files.hpp"
#include "platform/windows_text.hpp"

#include <algorithm>

namespace stddev::platform {

namespace {

// The console's reader, one for the process: what it has decoded but not
// handed out yet stays for the next read.
std::size_t read_console(char* buf, std::size_t cap) {
    static windows::console_reader reader([](wchar_t* units, std::size_t room) -> std::size_t {
        DWORD got = 0;
        if (!::ReadConsoleW(::GetStdHandle(STD_INPUT_HANDLE), units, static_cast<DWORD>(room), &got, nullptr)) {
            windows::throw_io_error("cannot read standard input", ::GetLastError());
        }
        return got;
    });
    return reader.read(buf, cap);
}

DWORD write_console(HANDLE h, std::string_view text) {
    return windows::write_console(text, [h](const wchar_t* units, std::size_t size, std::size_t& written) -> DWORD {
        DWORD n = 0;
        if (!::WriteConsoleW(h, units, static_cast<DWORD>(size), &n, nullptr)) return ::GetLastError();
        written = n;
        return 0;
    });
}

// Gives the error of the failure, 0 on success. A closed pipe is an error
// like any other here (ERROR_NO_DATA or ERROR_BROKEN_PIPE): Windows has no
// signal for it.
DWORD write_handle(HANDLE h, std::string_view text) {
    if (text.empty()) return 0;
    if (windows::is_console(h)) return write_console(h, text);
    return windows::write_all(h, text);
}

}  // namespace

bool stdin_is_terminal() { return windows::is_console(::GetStdHandle(STD_INPUT_HANDLE)); }
bool stdout_is_terminal() { return windows::is_console(::GetStdHandle(STD_OUTPUT_HANDLE)); }
bool stderr_is_terminal() { return windows::is_console(::GetStdHandle(STD_ERROR_HANDLE)); }

std::size_t read_stdin(char* buf, std::size_t cap) {
    HANDLE h = ::GetStdHandle(STD_INPUT_HANDLE);
    if (windows::is_console(h)) return read_console(buf, cap);
    DWORD got = 0;
    if (::ReadFile(h, buf, static_cast<DWORD>(std::min(cap, windows::max_io)), &got, nullptr)) return got;
    DWORD err = ::GetLastError();
    // The writing end of a pipe was closed: the end of input.
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
    windows::throw_io_error("cannot read standard input", err);
}

std::optional<std::uint64_t> stdin_file_size() { return windows::disk_file_size(::GetStdHandle(STD_INPUT_HANDLE)); }

void write_all(stream s, std::string_view text) {
    DWORD err = write_handle(::GetStdHandle(s == stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), text);
    if (err != 0) windows::throw_io_error("write error", err);
}

void write_error_line(std::string_view text) noexcept {
    try {
        std::string line;
        line.reserve(text.size() + line_end.size());
        line.append(text).append(line_end);
        (void)write_handle(::GetStdHandle(STD_ERROR_HANDLE), line);
    } catch (...) {}
}

void close_stdout() {
    HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!::CloseHandle(h)) windows::throw_io_error("write error", ::GetLastError());
    ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
}

}  // namespace stddev::platform
