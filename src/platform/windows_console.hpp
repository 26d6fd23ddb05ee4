// Windows: a console read and written in UTF-16, the program's UTF-8 on the
// other side. The console hands out UTF-16 in pieces of its own choosing,
// so a surrogate pair or a line may span two reads, and one read may decode
// to more than a caller asks for; Ctrl-Z at the start of a line ends the
// input, as Ctrl-D does at a POSIX terminal. The console's own calls
// (ReadConsoleW, WriteConsoleW) come in as functions, so that a test can
// cut the pieces where it likes.
#pragma once

#include "platform/windows_api.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace stddev::platform::windows {

// Reads up to `cap` UTF-16 units into `units`, as ReadConsoleW does: how
// many, 0 when Ctrl-C or Ctrl-Break interrupted the read. Throws io_error
// for a failure.
using console_read = std::function<std::size_t(wchar_t* units, std::size_t cap)>;

// Writes up to `size` units of `units`, as WriteConsoleW does: 0 and how
// many in `written`, or the error of the failure.
using console_write = std::function<DWORD(const wchar_t* units, std::size_t size, std::size_t& written)>;

class console_reader {
public:
    explicit console_reader(console_read read) : read_(std::move(read)) {}

    // Up to `cap` bytes of UTF-8 into `buf`; 0 only at the end, once a line
    // began with Ctrl-Z, and from then on without reading again.
    std::size_t read(char* buf, std::size_t cap);

private:
    void fill();

    console_read read_;
    std::string pending_;         // decoded UTF-8
    std::size_t taken_ = 0;       // bytes of `pending_` already handed out
    wchar_t high_surrogate_ = 0;  // the last unit of the previous read, when it was one
    bool at_line_start_ = true;
    bool ended_ = false;  // a line began with Ctrl-Z
};

// Writes all of `text` to the console through `write` as UTF-16, in pieces
// cut before a UTF-8 lead byte so that no character is split (older
// consoles refuse writes of much more than 64 KiB), retrying partial
// writes. Gives 0, or the error of the failure (ERROR_WRITE_FAULT for a
// write that took nothing).
DWORD write_console(std::string_view text, const console_write& write);

}  // namespace stddev::platform::windows
