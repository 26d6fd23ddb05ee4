// How messages show a file's name: as the GNU tools show it, in the
// quoting of a shell, so that what is printed can be pasted back into one
// and never carries a control character to the terminal.
#pragma once

#include <string>
#include <string_view>

namespace stddev {

// `name` (UTF-8, or any bytes) as a message shows it:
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
std::string quoted_name(std::string_view name);

// `text` from the command line (an argument, an option's value) as a
// message shows it: quoted as quoted_name quotes, and in single quotes
// when that would leave it bare: 'x', "it's", ''$'\033''[1m'.
std::string quoted_argument(std::string_view text);

// The FILE operand that stands for standard input, and how messages name
// standard input.
inline constexpr std::string_view standard_input_name = "-";
inline constexpr std::string_view standard_input_in_messages = "standard input";

// The name of a FILE operand in messages: "standard input" for "-",
// otherwise quoted_name.
std::string operand_name(std::string_view operand);

}  // namespace stddev
