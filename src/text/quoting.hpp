// How messages show a file's name: in the quoting of the shell the user
// types into, so that what is printed can be pasted back into it, and
// never with a control character that reaches the terminal raw. Elsewhere
// than on Windows that is a POSIX shell's, as the GNU tools quote; on
// Windows it is cmd's.
#pragma once

#include <string>
#include <string_view>

namespace stddev {

// The two quotings: a POSIX shell's and cmd's.
enum class quoting { shell, cmd };

#ifdef _WIN32
inline constexpr quoting native_quoting = quoting::cmd;
#else
inline constexpr quoting native_quoting = quoting::shell;
#endif

// `name` (UTF-8, or any bytes) as a message shows it, in the quoting of
// this system (see below).
std::string quoted_name(std::string_view name);

// `name` as a POSIX shell quotes it, as the GNU tools show it:
//   data.txt          as it stands, when it holds only characters that no
//                     shell treats specially (letters, digits, and
//                     % + , - . / @ ] _ { } and ~ # past the first);
//   'a b'  ''  'x:y'  in single quotes when it holds anything else, or
//                     nothing at all, a single quote written '\'';
//   "it's"            in double quotes when a single quote is all that
//                     needs them and nothing else the double quotes treat
//                     specially is there;
//   ''$'\033''[1m'    control characters, invalid UTF-8, C1 controls and
//                     the line and paragraph separators inside $'...' as
//                     \n, \t and the like or as octal escapes of their bytes.
// Other printable characters of any script are shown as they are.
std::string shell_quoted_name(std::string_view name);

// `name` as cmd quotes it:
//   data\x.txt        as it stands when it holds only letters, digits,
//                     characters of other scripts and \ / . - _ @ # $;
//   "My Data\x.txt"   in double quotes when it holds anything that cmd
//   "C:\x"  ""        treats specially (space & ( ) [ ] { } ^ = ; ! ' + ,
//   "*.txt"           ` ~ % < > | "), a wildcard (* ?, which the program
//                     expands where they are not quoted), a colon (which
//                     would blur where the name ends in "NAME: REASON"),
//                     or nothing at all; a double quote inside is written
//                     "", and backslashes before a quote (the closing one
//   "D:\\"            too) doubled, as the C runtime reads them back;
//   "a\x1Bb"          control characters, C1 controls, the line and
//                     paragraph separators and bytes that are no UTF-8 as
//                     \xHH, one for each byte, inside the double quotes
//                     (names on Windows never hold them; arguments can).
std::string cmd_quoted_name(std::string_view name);

// `name` quoted as `style` quotes it.
std::string quoted_name(std::string_view name, quoting style);

// `text` from the command line (an argument, an option's value) as a
// message shows it: quoted as quoted_name quotes, and in quotes when that
// would leave it bare: 'x', "it's", ''$'\033''[1m'; on Windows "x".
std::string quoted_argument(std::string_view text);
std::string quoted_argument(std::string_view text, quoting style);

// The FILE operand that stands for standard input, and how messages name
// standard input.
inline constexpr std::string_view standard_input_name = "-";
inline constexpr std::string_view standard_input_in_messages = "standard input";

// The name of a FILE operand in messages: "standard input" for "-",
// otherwise quoted_name.
std::string operand_name(std::string_view operand);

}  // namespace stddev
