// The files of the platform layer, POSIX and Windows alike (the Windows
// build runs them under Wine): FILE operands read as raw bytes, the file
// written whole or not at all, and the temporary file that takes the values
// past the memory budget.
#include "platform/directory.hpp"
#include "platform/input_file.hpp"
#include "platform/replacing_file.hpp"
#include "platform/temporary_file.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/windows_text.hpp"
#endif

namespace fs = std::filesystem;
namespace platform = stddev::platform;

namespace {

// The system's text for "no such file", as the platform layer words it.
std::string no_such_file() {
#ifdef _WIN32
    return platform::windows::error_text(ERROR_FILE_NOT_FOUND);
#else
    return std::strerror(ENOENT);
#endif
}

// The body is a plain function pointer, so only lambdas without captures can be passed. An
// exception of another type goes through and fails the test, and a body that throws nothing yields
// a text that matches none of the expected messages.
std::string message_of(void (*body)(const std::string&), const std::string& arg) {
    try {
        body(arg);
    } catch (const stddev::io_error& e) {
        return e.what();
    }
    return "no io_error";
}

// A fresh directory of this test's own, removed with what it holds.
class InDirectory : public testing::Test {
protected:
    // The directory is named after the test alone, not its suite, so two tests of the same name
    // would share one. Removing it first clears what a run that died before TearDown left behind.
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("stddev-platform-") + test->name());
        fs::remove_all(dir_);
        fs::create_directory(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    // The stream is a temporary, destroyed at the end of its statement, so the bytes are flushed
    // and the file closed before the name is returned. Binary mode keeps Windows from turning "\n"
    // into "\r\n".
    std::string write(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

    fs::path dir_;
};

using InputFile = InDirectory;

TEST_F(InputFile, ReadsTheBytesAsTheyStand) {
    // Line ends of both kinds and a Ctrl-Z byte: nothing is translated.
    const std::string bytes = std::string("1\r\n2\n\x1a 3", 8) + std::string(100000, '7');
    // The space after \x1a ends the hex escape, which would otherwise take the 3 as another digit.
    const std::string name = write("in.txt", bytes);
    platform::input_file file(name);
    std::string got;
    char buf[4096];
    // The capacity grows by one each round and returns to 1 after 4096, so reads end at many
    // different places. When each read is filled, the first 446 give 99681 of the 100008 bytes,
    // the next gives the last 327, and the one after returns 0 and ends the loop.
    for (std::size_t cap = 1; const std::size_t n = file.read(buf, cap); cap = cap % 4096 + 1) {
        ASSERT_LE(n, cap);
        got.append(buf, n);
    }
    EXPECT_EQ(got, bytes);
    // Reading again at the end must still give 0.
    EXPECT_EQ(file.read(buf, sizeof buf), 0u);
    EXPECT_EQ(platform::regular_file_size(name), std::optional<std::uint64_t>(bytes.size()));
    // An empty file has a size of 0, which is distinct from the nullopt of a path that has no
    // regular file.
    EXPECT_EQ(platform::regular_file_size(write("empty.txt", "")), std::optional<std::uint64_t>(0));
}

TEST_F(InputFile, SizeOfAFilePast4GiB) {
    // Sparse where the file system allows: no disk is written.
    const std::string name = write("big.txt", "");
    // This is 5368709123, which cut to 32 bits would come out as 1073741827. The shift needs the
    // 64-bit type, as 5 << 30 does not fit an int.
    const std::uint64_t size = (std::uint64_t{5} << 30) + 3;
    fs::resize_file(name, size);
    EXPECT_EQ(platform::regular_file_size(name), std::optional<std::uint64_t>(size));
}

TEST_F(InputFile, WhatCannotBeReadIsNamed) {
    const std::string missing = path("missing.txt");
    const std::string dir = dir_.string();
    // Constructing the object is the whole step: the error must come from the constructor, before
    // any read.
    auto open = [](const std::string& name) { platform::input_file file(name); };
    EXPECT_EQ(message_of(open, missing), "cannot open " + stddev::quoted_name(missing) + ": " + no_such_file());
    // The reason for a directory is the same literal on both platforms, unlike the system's own
    // text expected for a missing file.
    EXPECT_EQ(message_of(open, dir), "cannot open " + stddev::quoted_name(dir) + ": Is a directory");
    EXPECT_EQ(platform::regular_file_size(missing), std::nullopt);
    EXPECT_EQ(platform::regular_file_size(dir), std::nullopt);
}

using Directory = InDirectory;

// Made, or found made; a file in the way is an error. errno is left
// stale before each, as earlier calls leave it: only the call's own
// result tells how it went.
TEST_F(Directory, IsMadeOrFoundAndAFileInTheWayIsAnError) {
    const std::string made = path("d");
    for (int i = 0; i < 2; ++i) {
        errno = EACCES;
        EXPECT_FALSE(platform::create_directory(made)) << i;
        EXPECT_TRUE(fs::is_directory(made)) << i;
    }
    errno = 0;
    EXPECT_EQ(platform::create_directory(write("f", "1\n")), std::errc::file_exists);
}

using ReplacingFile = InDirectory;

// The names in `dir`, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string content_of(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Until commit the earlier file stands and the fresh one has no name (on
// Windows a hidden one, marked for deletion however the process ends).
TEST_F(ReplacingFile, LeavesNothingBesideTheEarlierFileUntilWhole) {
    const std::string name = write("x.txt", "earlier\n");
    platform::replacing_file file(name);
    file.write("1\n");
    const std::vector<std::string> names = names_in(dir_);
#ifdef _WIN32
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".x.txt.", 0), 0u) << names[0];
    EXPECT_GT(names[0].size(), std::string(".x.txt.").size()) << names[0];
#else
    EXPECT_EQ(names, std::vector<std::string>{"x.txt"});
#endif
    EXPECT_EQ(content_of(name), "earlier\n");
    file.commit();
    EXPECT_EQ(content_of(name), "1\n");
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"x.txt"});
}

// A rename the system refuses (a directory has taken the name meanwhile)
// is reported with the system's reason, and the fresh file is gone.
TEST_F(ReplacingFile, ARenameRefusedIsReportedWithItsReasonAndLeavesNothing) {
    const std::string name = path("x.txt");
    platform::replacing_file file(name);
    file.write("1\n");
    fs::create_directory(name);
#ifdef _WIN32
    const std::string reason = platform::windows::error_text(ERROR_ACCESS_DENIED);
#else
    const std::string reason = std::strerror(EISDIR);
#endif
    std::string message = "no io_error";
    try {
        file.commit();
    } catch (const stddev::io_error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "cannot write " + stddev::quoted_name(name) + ": " + reason);
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"x.txt"});
    EXPECT_TRUE(fs::is_directory(name));
}

using TemporaryFile = InDirectory;

TEST_F(TemporaryFile, GivesBackWhatWasWrittenAtAnyOffsetAndLeavesNothing) {
    std::vector<unsigned char> written(3 * 100000 + 17);
    // The term i * 7 alone repeats every 256 bytes, and i / 251 breaks that: byte 0 is 0 but byte
    // 256 is 1. A block put back 256 bytes off therefore shows up as a difference.
    for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<unsigned char>(i * 7 + i / 251);
    {
        // The inner scope destroys the file before the directory is checked for being empty.
        platform::temporary_file file(dir_.string());
        file.write(written.data(), 100000);
        // The second write must continue where the first ended, at offset 100000.
        file.write(written.data() + 100000, written.size() - 100000);
        std::vector<unsigned char> back(written.size());
        ASSERT_EQ(file.read_at(0, back.data(), back.size()), back.size());
        EXPECT_EQ(back, written);
        // From inside, across the end, and from the end.
        std::vector<unsigned char> part(1000);
        ASSERT_EQ(file.read_at(150001, part.data(), part.size()), part.size());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), written.begin() + 150001));
        // Only 10 bytes are left from here, so the count is short and the rest of the buffer is
        // not compared.
        EXPECT_EQ(file.read_at(written.size() - 10, part.data(), part.size()), 10u);
        EXPECT_TRUE(std::equal(part.begin(), part.begin() + 10, written.end() - 10));
        EXPECT_EQ(file.read_at(written.size(), part.data(), part.size()), 0u);
    }
    EXPECT_TRUE(fs::is_empty(dir_));
}

// In the directory named, which has no closing separator, not beside it
// under a name that starts with the directory's.
TEST_F(TemporaryFile, IsMadeInTheDirectoryNamed) {
    const std::string sibling_start = dir_.filename().string() + "stddev-";
    platform::temporary_file file(dir_.string());
#ifdef _WIN32
    const std::vector<std::string> names = names_in(dir_);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("stddev-", 0), 0u) << names[0];
#else
    // No name; /proc shows where it is.
    EXPECT_TRUE(fs::is_empty(dir_));
    std::vector<std::string> here;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string to = fs::read_symlink(e.path(), ec).string();
        if (to.rfind(dir_.string() + "/", 0) == 0) here.push_back(to);
    }
    EXPECT_EQ(here.size(), 1u);
#endif
    for (const std::string& name : names_in(dir_.parent_path())) EXPECT_NE(name.rfind(sibling_start, 0), 0u) << name;
}

TEST_F(TemporaryFile, ADirectoryThatIsMissingIsNamed) {
    const std::string missing = path("missing");
    auto make = [](const std::string& dir) { platform::temporary_file file(dir); };
#ifdef _WIN32
    // Here it is a directory on the way to the file that is missing, for which Windows has a code
    // other than the one for a missing file.
    const std::string reason = platform::windows::error_text(ERROR_PATH_NOT_FOUND);
#else
    const std::string reason = std::strerror(ENOENT);
#endif
    EXPECT_EQ(message_of(make, missing),
              "cannot write a temporary file in " + stddev::quoted_name(missing) + ": " + reason);
}

// Sets the environment variable `name`, or with nothing removes it; gives
// its value before.
std::optional<std::string> set_env(const char* name, const std::optional<std::string>& value) {
    std::optional<std::string> before;
#ifdef _WIN32
    const std::wstring wide_name = platform::windows::utf16_of(name);
    wchar_t saved[32768];
    const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), saved, 32768);
    if (n > 0 && n < 32768) before = platform::windows::utf8_of(saved, n);
    ::SetEnvironmentVariableW(wide_name.c_str(), value ? platform::windows::utf16_of(*value).c_str() : nullptr);
#else
    if (const char* saved = std::getenv(name)) before = saved;
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
#endif
    return before;
}

#ifdef _WIN32
// TMP, else TEMP, as GetTempPath has them, without the closing backslash;
// TMPDIR counts for nothing.
TEST(TemporaryDirectory, IsTmpOrTempOnWindows) {
    const std::optional<std::string> tmpdir = set_env("TMPDIR", "C:\\tmpdir");
    const std::optional<std::string> tmp = set_env("TMP", "C:\\some dir \u00e9");
    const std::optional<std::string> temp = set_env("TEMP", "C:\\temp dir");
    EXPECT_EQ(platform::temporary_directory(), "C:\\some dir \u00e9");
    set_env("TMP", std::nullopt);
    EXPECT_EQ(platform::temporary_directory(), "C:\\temp dir");
    set_env("TMPDIR", tmpdir);
    set_env("TMP", tmp);
    set_env("TEMP", temp);
    const std::string fallback = platform::temporary_directory();
    EXPECT_FALSE(fallback.empty());
    EXPECT_NE(fallback.back(), '\\');
    EXPECT_TRUE(fs::is_directory(platform::windows::utf16_of(fallback)));
}
#else
TEST(TemporaryDirectory, IsTmpdirWhenSetAndNotEmpty) {
    const std::optional<std::string> before = set_env("TMPDIR", "some dir \u00e9");
    EXPECT_EQ(platform::temporary_directory(), "some dir \u00e9");
    set_env("TMPDIR", std::nullopt);
    EXPECT_EQ(platform::temporary_directory(), "/tmp");
    set_env("TMPDIR", "");
    EXPECT_EQ(platform::temporary_directory(), "/tmp");
    set_env("TMPDIR", before);
}
#endif

}  // namespace
