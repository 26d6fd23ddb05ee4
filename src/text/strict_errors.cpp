/*
 * Words the refusal of input content and throws it as a data_error, cutting a token before quoting
 * it so that a huge one cannot flood the message.
 */
#include "text/strict_errors.hpp"

#include "base/program_error.hpp"
#include "text/quoting.hpp"
#include "text/utf8.hpp"

namespace stddev {

namespace {

// `token` as a message shows it.
std::string shown_token(std::string_view token) {
    auto p = reinterpret_cast<const unsigned char*>(token.data());
    const auto end = p + token.size();
    // Steps by whole characters, an invalid sequence counting as one, so the cut never splits a
    // character: 41 two-byte letters keep 80 of 82 bytes.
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

}  // namespace stddev
