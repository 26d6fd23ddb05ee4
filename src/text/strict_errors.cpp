#include "text/strict_errors.hpp"

#include "base/program_error.hpp"
#include "text/quoting.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <cstring>

namespace stddev {

namespace {

// `token` as a message shows it.
std::string shown_token(std::string_view token) {
    auto p = reinterpret_cast<const unsigned char*>(token.data());
    const auto end = p + token.size();
    for (std::size_t chars = 0; p < end && chars < shown_token_chars; ++chars) p += utf8::decode(p, end).len;
    const auto kept = static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(token.data()));
    std::string shown = quoted_argument(token.substr(0, kept));
    if (kept < token.size()) shown += "...";
    return shown;
}

}  // namespace

std::string not_a_number_message(std::string_view token) { return shown_token(token) + " is not a number"; }

void throw_data_error(std::string_view name, std::uint64_t line, std::string_view what) {
    throw data_error(operand_name(name) + ":" + std::to_string(line) + ": " + std::string(what));
}

void line_counter::count(std::string_view piece) {
    if (piece.empty()) return;
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (after_cr_ && *p == '\n') ++p;
    while (p < end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf ? lf : end;
        // The lone CRs before it; one just before the LF is its CRLF.
        ended_ += static_cast<std::uint64_t>(std::count(p, stop, '\r'));
        if (lf == nullptr) break;
        if (lf > p && lf[-1] == '\r') --ended_;
        ++ended_;
        p = lf + 1;
    }
    after_cr_ = piece.back() == '\r';
}

}  // namespace stddev
