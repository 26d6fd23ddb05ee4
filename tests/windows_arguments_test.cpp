// Windows, under Wine: the command line split as the C runtime splits it,
// and the wildcard expansion of the arguments nobody quoted.
#include "platform/windows_arguments.hpp"
#include "platform/windows_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace windows = stddev::platform::windows;
namespace fs = std::filesystem;

namespace {

TEST(WindowsArguments, SplitAsTheCRuntimeSplits) {
    struct {
        std::wstring line;
        std::vector<windows::command_line_argument> args;
    } cases[] = {
        {L"stddev", {{L"stddev", false}}},
        {L"\"C:\\Program Files\\stddev.exe\"  a\tb ", {{L"C:\\Program Files\\stddev.exe", true}, {L"a"}, {L"b"}}},
        {L"p \"a b\" c\"d e\"f", {{L"p"}, {L"a b", true}, {L"cd ef", true}}},
        {L"p \"\" x", {{L"p"}, {L"", true}, {L"x"}}},
        // Backslashes count only before a quote: 2n give n and the quote
        // quotes, 2n + 1 give n and a literal quote.
        {L"p a\\b\\\\c \\\\\"x y\" \\\"z", {{L"p"}, {L"a\\b\\\\c"}, {L"\\x y", true}, {L"\"z"}}},
        {L"p a\\\\\\\"b", {{L"p"}, {L"a\\\"b"}}},
        // "" inside quotes is a quote, and the quotes go on.
        {L"p \"a\"\"b c\"", {{L"p"}, {L"a\"b c", true}}},
        // ... at the end of the line too; outside quotes "" is nothing.
        {L"p \"x\"\"", {{L"p"}, {L"x\"", true}}},
        {L"p a\"\"b", {{L"p"}, {L"ab", true}}},
        {L"p *.txt \"*.txt\" *\".txt\"", {{L"p"}, {L"*.txt"}, {L"*.txt", true}, {L"*.txt", true}}},
        // The program's name: quotes toggle, backslashes stay.
        {L"\"a\\\"b c", {{L"a\\b", true}, {L"c"}}},
    };
    for (const auto& c : cases) {
        const std::vector<windows::command_line_argument> got = windows::split_command_line(c.line);
        ASSERT_EQ(got.size(), c.args.size()) << windows::utf8_of(c.line.data(), c.line.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.args[i].text) << windows::utf8_of(c.line.data(), c.line.size()) << " #" << i;
            EXPECT_EQ(got[i].quoted, c.args[i].quoted) << windows::utf8_of(c.line.data(), c.line.size()) << " #" << i;
        }
    }
}

class Wildcards : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("stddev_wildcards_" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(dir_ / "sub.txt");
        for (const wchar_t* name : {L"b.txt", L"A.TXT", L"c d.txt", L"\u00e9.txt", L"e.csv", L"hidden.txt"}) {
            std::ofstream(dir_ / name) << "1\n";
        }
        ::SetFileAttributesW((dir_ / L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    void TearDown() override {
        ::SetFileAttributesW((dir_ / L"hidden.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(dir_);
    }
    std::wstring in_dir(const std::wstring& name) const { return dir_.wstring() + L"\\" + name; }
    fs::path dir_;
};

TEST_F(Wildcards, FilesSortedWithTheDirectoryAsWritten) {
    // Neither the folder sub.txt nor the hidden file; letter case aside in
    // the order.
    EXPECT_EQ(
        windows::wildcard_matches(in_dir(L"*.txt")),
        (std::vector<std::wstring>{in_dir(L"A.TXT"), in_dir(L"b.txt"), in_dir(L"c d.txt"), in_dir(L"\u00e9.txt")}));
    EXPECT_EQ(windows::wildcard_matches(in_dir(L"?.csv")), (std::vector<std::wstring>{in_dir(L"e.csv")}));
    EXPECT_TRUE(windows::wildcard_matches(in_dir(L"*.none")).empty());
    EXPECT_TRUE(windows::wildcard_matches(in_dir(L"su*\\*.txt")).empty());
}

TEST_F(Wildcards, APatternIsWhatStandsOutsideQuotes) {
    const std::wstring dir = dir_.wstring();
    const std::wstring match = in_dir(L"e.csv");
    struct {
        std::wstring typed;  // after the program's name
        std::vector<std::wstring> matches;
    } cases[] = {
        {in_dir(L"*.csv"), {match}},
        // The directory quoted, the wildcard not.
        {L"\"" + dir + L"\"\\*.csv", {match}},
        {L"\"" + dir + L"\\\\\"?.csv", {match}},
        // A quoted wildcard is itself, which no name holds: nothing
        // matches, whatever wildcard stands beside it.
        {L"\"" + in_dir(L"*.csv") + L"\"", {}},
        {dir + L"\\\\\"?\"*.csv", {}},
        {in_dir(L"*.none"), {}},
        {in_dir(L"e.csv"), {}},  // no pattern
    };
    for (const auto& c : cases) {
        const std::vector<windows::command_line_argument> args = windows::split_command_line(L"p " + c.typed);
        ASSERT_EQ(args.size(), 2u);
        std::vector<std::string> want;
        for (const std::wstring& name : c.matches) want.push_back(windows::utf8_of(name.data(), name.size()));
        EXPECT_EQ(windows::pattern_matches(args[1]), want) << windows::utf8_of(c.typed.data(), c.typed.size());
    }
}

}  // namespace
