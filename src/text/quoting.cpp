#include "text/quoting.hpp"

#include "text/utf8.hpp"

#include <cstddef>

namespace stddev {

namespace {

// What a character asks of the quoting.
enum class need {
    nothing,        // shown as it is, unquoted
    quotes,         // single or double quotes
    single_quotes,  // single quotes: double ones would treat it specially
    escape,         // a backslash escape inside $'...'
};

bool is_ascii_letter_or_digit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

need ascii_need(unsigned char c, bool first) {
    if (c < 0x20 || c == 0x7F) return need::escape;
    if (is_ascii_letter_or_digit(c)) return need::nothing;
    switch (c) {
    case '%':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case '@':
    case ']':
    case '_': return need::nothing;
    // Nothing to a shell, though never put in double quotes (see
    // fits_double_quotes).
    case '{':
    case '}': return need::nothing;
    case '~':
    case '#': return first ? need::quotes : need::nothing;
    // A colon would blur where the name ends in "NAME: REASON".
    case ' ':
    case '\'':
    case ':': return need::quotes;
    default: return need::single_quotes;
    }
}

// Whether the code point is one a terminal acts on or that ends a line.
bool is_control_or_separator(char32_t cp) { return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

// One character of the name: its bytes and what it needs.
struct piece {
    std::size_t len;
    need what;
};

piece next_piece(std::string_view name, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data()) + at;
    const auto* end = reinterpret_cast<const unsigned char*>(name.data()) + name.size();
    if (*p < 0x80) return {1, ascii_need(*p, at == 0)};
    const utf8::decoded d = utf8::decode(p, end);
    if (!d.valid || is_control_or_separator(d.cp)) return {d.len, need::escape};
    return {d.len, need::nothing};
}

// Whether a character shown as it is stays one in double quotes: the
// GNU tools fall back to double quotes only for these.
bool fits_double_quotes(std::string_view name, std::size_t at, const piece& p) {
    if (p.what == need::quotes) return true;
    if (p.what != need::nothing) return false;
    const char c = name[at];
    return c != '{' && c != '}' && !((c == '~' || c == '#') && at != 0);
}

void append_escape(std::string& out, unsigned char c) {
    out.push_back('\\');
    switch (c) {
    case '\a': out.push_back('a'); return;
    case '\b': out.push_back('b'); return;
    case '\f': out.push_back('f'); return;
    case '\n': out.push_back('n'); return;
    case '\r': out.push_back('r'); return;
    case '\t': out.push_back('t'); return;
    case '\v': out.push_back('v'); return;
    default:
        out.push_back(static_cast<char>('0' + (c >> 6)));
        out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
        out.push_back(static_cast<char>('0' + (c & 7)));
    }
}

std::string single_quoted(std::string_view name) {
    std::string out = "'";
    bool escaping = false;  // inside $'...'
    for (std::size_t at = 0; at < name.size();) {
        const piece p = next_piece(name, at);
        if (p.what == need::escape) {
            if (!escaping) out += "'$'";
            escaping = true;
            for (std::size_t i = 0; i < p.len; ++i) append_escape(out, static_cast<unsigned char>(name[at + i]));
        } else if (name[at] == '\'') {
            // Ends either kind of quotes, the quote itself escaped, and
            // opens plain single quotes again.
            out += "'\\''";
            escaping = false;
        } else {
            if (escaping) out += "''";
            escaping = false;
            out.append(name.substr(at, p.len));
        }
        at += p.len;
    }
    out.push_back('\'');
    return out;
}

// Whether cmd treats the ASCII character `c` specially, so that a name
// holding it needs double quotes: the characters cmd's own completion
// quotes for, those it acts on, the wildcards (which the program expands
// where they are not quoted) and the colon of "NAME: REASON".
bool needs_cmd_quotes(unsigned char c) {
    switch (c) {
    case ' ':
    case '&':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '^':
    case '=':
    case ';':
    case '!':
    case '\'':
    case '+':
    case ',':
    case '`':
    case '~':
    case '%':
    case '<':
    case '>':
    case '|':
    case '"':
    case '*':
    case '?':
    case ':': return true;
    default: return false;
    }
}

void append_hex_escape(std::string& out, unsigned char c) {
    constexpr const char* digits = "0123456789ABCDEF";
    out.append("\\x");
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
}

}  // namespace

std::string cmd_quoted_name(std::string_view name) {
    bool plain = !name.empty();
    std::string inside;
    inside.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const piece p = next_piece(name, at);
        const auto c = static_cast<unsigned char>(name[at]);
        if (p.what == need::escape) {
            plain = false;
            for (std::size_t i = 0; i < p.len; ++i) append_hex_escape(inside, static_cast<unsigned char>(name[at + i]));
        } else {
            if (p.len == 1 && needs_cmd_quotes(c)) plain = false;
            if (c == '"') inside.push_back('"');
            inside.append(name.substr(at, p.len));
        }
        at += p.len;
    }
    if (plain) return inside;
    // The C runtime reads 2n backslashes before a quote as n, the quote
    // still a quote: a run of them before a quote, the closing one too, is
    // doubled, so that the name reads back as it is.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : inside) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes : backslashes, '\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, '\\');
    quoted.push_back('"');
    return quoted;
}

std::string shell_quoted_name(std::string_view name) {
    if (name.empty()) return "''";
    bool plain = true, single_quote = false, double_quotes_fit = true;
    for (std::size_t at = 0; at < name.size();) {
        const piece p = next_piece(name, at);
        plain = plain && p.what == need::nothing;
        single_quote = single_quote || name[at] == '\'';
        double_quotes_fit = double_quotes_fit && fits_double_quotes(name, at, p);
        at += p.len;
    }
    if (plain) return std::string(name);
    if (single_quote && double_quotes_fit) return "\"" + std::string(name) + "\"";
    return single_quoted(name);
}

std::string quoted_name(std::string_view name, quoting style) {
    return style == quoting::cmd ? cmd_quoted_name(name) : shell_quoted_name(name);
}

std::string quoted_name(std::string_view name) { return quoted_name(name, native_quoting); }

std::string quoted_argument(std::string_view text, quoting style) {
    std::string shown = quoted_name(text, style);
    if (style == quoting::cmd) {
        if (shown.front() != '"') shown = "\"" + shown + "\"";
    } else if (shown.front() != '\'' && shown.front() != '"') {
        shown = "'" + shown + "'";
    }
    return shown;
}

std::string quoted_argument(std::string_view text) { return quoted_argument(text, native_quoting); }

std::string operand_name(std::string_view operand) {
    return operand == standard_input_name ? std::string(standard_input_in_messages) : quoted_name(operand);
}

}  // namespace stddev
