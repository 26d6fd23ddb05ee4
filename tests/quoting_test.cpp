#include "text/quoting.hpp"

#include <gtest/gtest.h>

#include <string>

using stddev::operand_name;
using stddev::quoted_name;

namespace {

// Each name as GNU cat (coreutils 9.1) shows it in "cat: NAME: No such
// file or directory" in a UTF-8 locale.
TEST(QuotedName, AsTheGnuToolsQuote) {
    struct {
        std::string name, shown;
    } cases[] = {
        {"data.txt", "data.txt"},
        {"a0", "a0"},
        {"09AZaz", "09AZaz"},  // the ends of each range of letters and digits
        {"./a/b-c_d%e+f,g@h]{i}", "./a/b-c_d%e+f,g@h]{i}"},
        {"a#b~c", "a#b~c"},
        {"", "''"},
        {"a b", "'a b'"},
        {" ", "' '"},
        {"x:y", "'x:y'"},
        {"#a", "'#a'"},
        {"~a", "'~a'"},
        {"a$b", "'a$b'"},
        {"a\"b", "'a\"b'"},
        {"a\\b", "'a\\b'"},
        {"a=b", "'a=b'"},
        {"a[", "'a['"},
        {"*?!^&|;<>()`", "'*?!^&|;<>()`'"},
        // a single quote alone calls for double quotes ...
        {"it's", "\"it's\""},
        {"a'b c", "\"a'b c\""},
        {"'", "\"'\""},
        {"#'", "\"#'\""},
        {"a:'", "\"a:'\""},
        {"\xC3\xA9'", "\"\xC3\xA9'\""},
        // ... unless something else is there that they would not suit
        {"it's $x", "'it'\\''s $x'"},
        {"a#'", "'a#'\\'''"},
        {"a{'", "'a{'\\'''"},
        {"a\\'", "'a\\'\\'''"},
        // control characters and bytes that are no UTF-8, escaped
        {"\x1B[31mred", "''$'\\033''[31mred'"},
        {"a\nb", "'a'$'\\n''b'"},
        {"a\tb", "'a'$'\\t''b'"},
        {"\a\b\f\r\v", "''$'\\a\\b\\f\\r\\v'"},
        {"\x01", "''$'\\001'"},
        {"\x7F", "''$'\\177'"},
        {"\xFF", "''$'\\377'"},
        {"\xE2\x82", "''$'\\342\\202'"},
        {"\xC0\x80", "''$'\\300\\200'"},
        {"\xED\xA0\x80", "''$'\\355\\240\\200'"},
        {"\xC2\x85", "''$'\\302\\205'"},  // U+0085, a C1 control
        {"a\xE2\x80\xA8"
         "b",
         "'a'$'\\342\\200\\250''b'"},  // U+2028
        {"\n'", "''$'\\n'\\'''"},
        {"'\n", "''\\'''$'\\n'"},
        // printable characters of other scripts, as they are
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(stddev::shell_quoted_name(c.name), c.shown) << c.name;
}

// Each name as it pastes back into cmd, and the C runtime reads it back.
TEST(QuotedName, AsCmdQuotes) {
    struct {
        std::string name, shown;
    } cases[] = {
        {"data.txt", "data.txt"},
        {"dir\\sub/x_y-z.txt", "dir\\sub/x_y-z.txt"},
        {"a@b#c$d", "a@b#c$d"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"", "\"\""},
        {"My Data\\x.txt", "\"My Data\\x.txt\""},
        {"C:\\nope\\x.txt", "\"C:\\nope\\x.txt\""},
        {"*.txt", "\"*.txt\""},
        {"a?", "\"a?\""},
        {"it's", "\"it's\""},
        {"a&b", "\"a&b\""},
        {"(x)[y]{z}", "\"(x)[y]{z}\""},
        {"^=;!+,`~%<>|", "\"^=;!+,`~%<>|\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"", "\"\"\"\""},
        // backslashes before a quote, the closing one too, doubled
        {"D:\\", "\"D:\\\\\""},
        {"My Dir\\\\", "\"My Dir\\\\\\\\\""},
        {"a\\\"b", "\"a\\\\\"\"b\""},
        // never a control character raw
        {"\x1B[31mred", "\"\\x1B[31mred\""},
        {"a\nb\t", "\"a\\x0Ab\\x09\""},
        {"\x7F", "\"\\x7F\""},
        {"\xFF", "\"\\xFF\""},
        {"\xC2\x85", "\"\\xC2\\x85\""},
        {"a\xE2\x80\xA8", "\"a\\xE2\\x80\\xA8\""},
    };
    for (const auto& c : cases) EXPECT_EQ(stddev::cmd_quoted_name(c.name), c.shown) << c.name;
}

TEST(QuotedArgument, AlwaysQuoted) {
    EXPECT_EQ(stddev::quoted_argument("-x", stddev::quoting::shell), "'-x'");
    EXPECT_EQ(stddev::quoted_argument("", stddev::quoting::shell), "''");
    EXPECT_EQ(stddev::quoted_argument("12 Q", stddev::quoting::shell), "'12 Q'");
    EXPECT_EQ(stddev::quoted_argument("it's", stddev::quoting::shell), "\"it's\"");
    EXPECT_EQ(stddev::quoted_argument("\x1B[1m", stddev::quoting::shell), "''$'\\033''[1m'");
    EXPECT_EQ(stddev::quoted_argument("-x", stddev::quoting::cmd), "\"-x\"");
    EXPECT_EQ(stddev::quoted_argument("12 Q", stddev::quoting::cmd), "\"12 Q\"");
    EXPECT_EQ(stddev::quoted_argument("", stddev::quoting::cmd), "\"\"");
}

TEST(OperandName, DashIsStandardInput) {
    EXPECT_EQ(operand_name("-"), "standard input");
    EXPECT_EQ(operand_name("a b"), quoted_name("a b"));
    EXPECT_EQ(operand_name("./-"), "./-");
}

}  // namespace
