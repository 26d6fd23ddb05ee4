// Windows: the command line as the C runtime makes argv of it, and the
// wildcard expansion of the runtime's setargv: an argument holding * or ?
// outside double quotes stands for the files it matches. cmd and
// PowerShell leave wildcards to the program, and the command line reader
// asks for the matches of its operands only (platform/environment.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stddev::platform::windows {

struct command_line_argument {
    std::wstring text;
    bool quoted = false;           // some of it stood between double quotes
    bool pattern = false;          // a * or ? of it stood outside them
    bool quoted_wildcard = false;  // a * or ? of it stood inside them
};

// `line` split as the Microsoft C runtime splits GetCommandLineW() into
// argv: the program's name up to the first blank outside quotes, its
// quotes dropped; then arguments between runs of spaces and tabs, where
// "..." quotes blanks, 2n backslashes before a quote are n and the quote
// opens or closes, 2n + 1 are n and a literal quote, "" inside quotes is
// a literal quote, and backslashes before anything else are as they are.
std::vector<command_line_argument> split_command_line(std::wstring_view line);

// The names `pattern` matches, sorted without regard to letter case, each
// with the pattern's directory part in front as it was written: files
// only, neither directories nor, as cmd's dir shows them, hidden or
// system files. Wildcards count in the last part of the name only.
// Empty when nothing matches or the directory cannot be read.
std::vector<std::wstring> wildcard_matches(std::wstring_view pattern);

// The files an argument stands for, in UTF-8, when it is a pattern: the
// matches of its text, where its quoted * and ? are themselves, so that
// with one among them nothing matches (no file name holds them). Empty
// when nothing matches, or the argument is no pattern.
std::vector<std::string> pattern_matches(const command_line_argument& arg);

}  // namespace stddev::platform::windows
