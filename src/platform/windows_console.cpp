#include "platform/windows_console.hpp"

#include "platform/windows_text.hpp"

#include <algorithm>
#include <array>

namespace stddev::platform::windows {

namespace {

constexpr wchar_t ctrl_z = 0x1A;

bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

// One read of the console, decoded into pending_. A high surrogate that
// ends it waits for its other half, the first unit of the next read.
void console_reader::fill() {
    std::array<wchar_t, 4096> units;
    std::size_t held = 0;
    if (high_surrogate_ != 0) units[held++] = high_surrogate_;
    const std::size_t got = read_(units.data() + held, units.size() - held);
    // Nothing read: Ctrl-C or Ctrl-Break interrupted the read, and the
    // default handler is ending the process. Try again meanwhile.
    if (got == 0) return;
    high_surrogate_ = 0;
    std::size_t size = held + got;
    bool line_start = at_line_start_;
    for (std::size_t i = held; i < size; ++i) {
        if (line_start && units[i] == ctrl_z) {
            ended_ = true;
            size = i;
            break;
        }
        line_start = units[i] == L'\n';
    }
    at_line_start_ = line_start;
    if (!ended_ && size > 0 && is_high_surrogate(units[size - 1])) high_surrogate_ = units[--size];
    pending_ = utf8_of(units.data(), size);
    taken_ = 0;
}

std::size_t console_reader::read(char* buf, std::size_t cap) {
    while (taken_ == pending_.size()) {
        if (ended_) return 0;
        fill();
    }
    const std::size_t n = std::min(cap, pending_.size() - taken_);
    std::copy_n(pending_.data() + taken_, n, buf);
    taken_ += n;
    return n;
}

DWORD write_console(std::string_view text, const console_write& write) {
    constexpr std::size_t piece = 8192;
    while (!text.empty()) {
        std::size_t n = std::min(piece, text.size());
        while (n < text.size() && n > 1 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        const std::wstring wide = utf16_of(text.substr(0, n));
        text.remove_prefix(n);
        std::size_t at = 0;
        while (at < wide.size()) {
            std::size_t written = 0;
            if (const DWORD err = write(wide.data() + at, wide.size() - at, written); err != 0) return err;
            if (written == 0) return ERROR_WRITE_FAULT;
            at += written;
        }
    }
    return 0;
}

}  // namespace stddev::platform::windows
