#include "platform/windows_text.hpp"

#include "base/program_error.hpp"

#include <algorithm>

namespace stddev::platform::windows {

std::string utf8_of(const wchar_t* text, std::size_t size) {
    std::string out;
    // The system call rejects a length of zero, so empty text never reaches it.
    if (size == 0) return out;
    const int wide = static_cast<int>(size);
    // Without WC_ERR_INVALID_CHARS a lone surrogate becomes U+FFFD, which
    // is neither whitespace nor a digit: its token is not a number.
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    ::WideCharToMultiByte(CP_UTF8, 0, text, wide, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring utf16_of(std::string_view text) {
    std::wstring out;
    if (text.empty()) return out;
    const int narrow = static_cast<int>(text.size());
    // Invalid UTF-8 becomes U+FFFD rather than failing the whole write.
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), narrow, nullptr, 0);
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), narrow, out.data(), n);
    return out;
}

std::string error_text(DWORD err) {
    std::string text;
    wchar_t* message = nullptr;
    DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, err, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (n > 0 && message != nullptr) {
        // utf8_of may throw when it allocates; catching that here lets LocalFree below still run,
        // and the numbered fallback text is used.
        try {
            text = utf8_of(message, n);
        } catch (...) {
            text.clear();
        }
    }
    if (message != nullptr) ::LocalFree(message);
    // "Access is denied.\r\n" first gets two spaces for its line end, then loses them and the full
    // stop in the loop below.
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
    if (text.empty()) text = "Windows error " + std::to_string(err);
    return text;
}

void throw_io_error(std::string_view what, DWORD err) {
    std::string message(what);
    message.append(": ").append(error_text(err));
    throw io_error(message);
}

bool is_console(HANDLE h) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on console handles, so files and pipes give false.
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

}  // namespace stddev::platform::windows
