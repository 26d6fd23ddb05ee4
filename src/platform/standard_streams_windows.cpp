// Windows: the standard streams through their Win32 handles. The C runtime's
// streams are never used for them, so its text mode cannot turn "\r\n" into
// "\n" or stop at a Ctrl-Z byte: pipes and files pass as raw bytes. A
// console is read and written in UTF-16, converted from and to UTF-8 on the
// way, so the rest of the program sees UTF-8 whatever the console's code page.
#include "platform/standard_streams.hpp"

#include "platform/windows_files.hpp"
#include "platform/windows_text.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace stddev::platform {

namespace {

// What the console has given but the caller has not yet taken. The console
// hands out UTF-16 in pieces of its own choosing, so a surrogate pair or a
// line may span two reads, and one read may decode to more than `cap` bytes.
struct console_input {
    std::string pending;         // decoded UTF-8
    std::size_t taken = 0;       // bytes of `pending` already handed out
    wchar_t high_surrogate = 0;  // the last unit of the previous read, when it was one
    bool at_line_start = true;
    bool ended = false;  // a line began with Ctrl-Z
};

console_input& console_state() {
    static console_input state;
    return state;
}

constexpr wchar_t ctrl_z = 0x1A;

bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// One ReadConsoleW, decoded into in.pending. Ctrl-Z at the start of a line
// ends the input there, as Ctrl-D does at a POSIX terminal.
void fill_from_console(HANDLE h, console_input& in) {
    std::array<wchar_t, 4096> units;
    std::size_t held = 0;
    if (in.high_surrogate != 0) units[held++] = in.high_surrogate;
    DWORD got = 0;
    if (!::ReadConsoleW(h, units.data() + held, static_cast<DWORD>(units.size() - held), &got, nullptr)) {
        windows::throw_io_error("cannot read standard input", ::GetLastError());
    }
    // Nothing read: Ctrl-C or Ctrl-Break interrupted the read, and the
    // default handler is ending the process. Try again meanwhile.
    if (got == 0) return;
    in.high_surrogate = 0;
    std::size_t size = held + got;
    bool line_start = in.at_line_start;
    for (std::size_t i = held; i < size; ++i) {
        if (line_start && units[i] == ctrl_z) {
            in.ended = true;
            size = i;
            break;
        }
        line_start = units[i] == L'\n';
    }
    in.at_line_start = line_start;
    if (!in.ended && size > 0 && is_high_surrogate(units[size - 1])) {
        in.high_surrogate = units[--size];
    }
    in.pending = windows::utf8_of(units.data(), size);
    in.taken = 0;
}

std::size_t read_console(HANDLE h, char* buf, std::size_t cap) {
    console_input& in = console_state();
    while (in.taken == in.pending.size()) {
        if (in.ended) return 0;
        fill_from_console(h, in);
    }
    std::size_t n = std::min(cap, in.pending.size() - in.taken);
    std::copy_n(in.pending.data() + in.taken, n, buf);
    in.taken += n;
    return n;
}

// Gives the error of the failure, 0 on success.
DWORD write_console(HANDLE h, std::string_view text) {
    // Small pieces, each cut before a UTF-8 lead byte so that no character
    // is split: older consoles refuse writes of much more than 64 KiB.
    constexpr std::size_t piece = 8192;
    while (!text.empty()) {
        std::size_t n = std::min(piece, text.size());
        while (n < text.size() && n > 1 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        const std::wstring wide = windows::utf16_of(text.substr(0, n));
        text.remove_prefix(n);
        std::size_t at = 0;
        while (at < wide.size()) {
            DWORD written = 0;
            if (!::WriteConsoleW(h, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr)) {
                return ::GetLastError();
            }
            if (written == 0) return ERROR_WRITE_FAULT;
            at += written;
        }
    }
    return 0;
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
    if (windows::is_console(h)) return read_console(h, buf, cap);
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
