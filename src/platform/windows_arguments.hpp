// Windows: the command line as the C runtime makes argv of it, and the
// wildcard expansion of the runtime's setargv: an argument holding * or ?
// that the user did not quote stands for the files it matches. cmd and
// PowerShell leave wildcards to the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stddev::platform::windows {

struct command_line_argument {
    std::wstring text;
    bool quoted = false;  // some of it stood between double quotes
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

// The arguments of `line` in UTF-8, each that holds * or ? and was not
// quoted replaced by its matches in order, or left as it is when nothing
// matches. The program's name is never expanded.
std::vector<std::string> expanded_arguments(std::wstring_view line);

}  // namespace stddev::platform::windows
