// The Windows text unit, under Wine: UTF-8 and UTF-16 both ways, the
// system's error text on one line, the one form of a Windows failure, and
// the console check.
#include "platform/windows_text.hpp"
#include "base/program_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace windows = stddev::platform::windows;

namespace {

TEST(WindowsText, Utf8AndUtf16BothWays) {
    const std::string utf8 = "1 \u00e9\u20ac\U0001F600 \u0661";
    const std::wstring utf16 = L"1 \u00e9\u20ac\xD83D\xDE00 \u0661";  // U+1F600 as a surrogate pair
    EXPECT_EQ(windows::utf16_of(utf8), utf16);
    EXPECT_EQ(windows::utf8_of(utf16.data(), utf16.size()), utf8);
    EXPECT_EQ(windows::utf16_of(""), L"");
    EXPECT_EQ(windows::utf8_of(utf16.data(), 0), "");
    // What is not valid becomes U+FFFD, never a failure.
    EXPECT_EQ(windows::utf16_of("1\xff"
                                "2"),
              L"1\uFFFD2");
    const std::wstring lone =
        L"1\xD800"
        L"2";
    EXPECT_EQ(windows::utf8_of(lone.data(), lone.size()), "1\uFFFD2");
}

TEST(WindowsText, ErrorTextIsOneLineWithoutItsFullStop) {
    for (DWORD err = 1; err < 2000; ++err) {
        const std::string text = windows::error_text(err);
        SCOPED_TRACE(err);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.back(), '.') << text;
        EXPECT_NE(text.back(), ' ') << text;
    }
    // A code the system has no text for is named by its number.
    EXPECT_EQ(windows::error_text(0x2000FFFF), "Windows error 536936447");
}

TEST(WindowsText, AFailureIsWhatAndTheSystemsText) {
    try {
        windows::throw_io_error("cannot read x.txt", ERROR_ACCESS_DENIED);
    } catch (const stddev::io_error& e) {
        EXPECT_EQ(e.what(), "cannot read x.txt: " + windows::error_text(ERROR_ACCESS_DENIED));
        return;
    }
    ADD_FAILURE() << "no io_error";
}

TEST(WindowsText, OnlyAConsoleIsAConsole) {
    EXPECT_FALSE(windows::is_console(nullptr));
    EXPECT_FALSE(windows::is_console(INVALID_HANDLE_VALUE));
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(windows::is_console(nul));  // a character device, but no console
    ::CloseHandle(nul);
}

}  // namespace
