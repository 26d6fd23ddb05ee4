#include "app/batch_input.hpp"
#include "input/pooled_input.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The FILE operands read as one text, however small the reads: a byte at a
// time gives every byte, a line end between two inputs, each decoded.
TEST(PooledInput, ReadsEveryByteAtAnyReadSize) {
    const std::string a = testing::TempDir() + "pooled_a.txt", b = testing::TempDir() + "pooled_b.txt";
    std::ofstream(a, std::ios::binary) << std::string(
        "\xff\xfe"
        "1\0 \0"
        "2\0",
        8);
    std::ofstream(b, std::ios::binary) << "3 4";
    for (std::size_t cap : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
        SCOPED_TRACE(cap);
        stddev::pooled_input in({a, b});
        std::string text;
        std::vector<char> buf(cap);
        while (std::size_t n = in.read(buf.data(), cap)) text.append(buf.data(), n);
        EXPECT_EQ(text, "1 2\n3 4");
    }
    std::remove(a.c_str());
    std::remove(b.c_str());
}

// The progress of a batch run counts the bytes of its inputs as they lie
// in them, so that it ends at their total whatever decoding they need.
TEST(BatchInput, ProgressCountsTheBytesOfTheInputs) {
    const std::string utf16 = std::string("\xff\xfe", 2) + std::string(
                                                               "1\0 \x00"
                                                               "3\0\n\0",
                                                               8);
    const std::string utf8 =
        "\xef\xbb\xbf"
        "5 7\n";
    const std::string a = testing::TempDir() + "batch_input_a.txt", b = testing::TempDir() + "batch_input_b.txt";
    std::ofstream(a, std::ios::binary) << utf16;
    std::ofstream(b, std::ios::binary) << utf8;
    {
        stddev::batch_input input({a, b});
        ASSERT_EQ(input.total_bytes(), utf16.size() + utf8.size());
        stddev::tokens::token_reader reader = input.reader();
        std::vector<double> values(8);
        std::vector<double> read;
        while (std::size_t n = reader.next_numbers(values))
            read.insert(read.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(read, (std::vector<double>{1, 3, 5, 7}));
        EXPECT_EQ(input.bytes_read(), utf16.size() + utf8.size());
    }
    {
        // One input at a time (--strict, fields): the count goes on across
        // the inputs, and stands at the total once all are read.
        stddev::batch_input input({a, b});
        std::vector<std::uint64_t> before_each;
        input.for_each_input([&](stddev::batch_input::one_input& one) {
            before_each.push_back(input.bytes_read());
            stddev::tokens::token_reader reader(std::move(one.window));
            std::vector<double> values(8);
            while (reader.next_numbers(values) != 0) {}
        });
        EXPECT_EQ(before_each, (std::vector<std::uint64_t>{0, utf16.size()}));
        EXPECT_EQ(input.bytes_read(), utf16.size() + utf8.size());
    }
    std::remove(a.c_str());
    std::remove(b.c_str());
}

#ifndef _WIN32
// Standard input mapped: the count is polled from the mapping as the
// reader moves on, UTF-8 scanned in place (counted up to the last window,
// which nothing releases) and UTF-16 copied out to be decoded.
TEST(BatchInput, ProgressCountsTheBytesOfMappedStandardInput) {
    std::string utf8;
    while (utf8.size() < (std::size_t{9} << 20)) utf8 += "1 3\n";
    const std::string utf16 = std::string("\xff\xfe", 2) + std::string(
                                                               "1\0 \0"
                                                               "3\0\n\0",
                                                               8);
    const struct {
        std::string text;
        std::uint64_t at_least;
    } cases[] = {{utf8, utf8.size() - (std::size_t{4} << 20)}, {utf16, utf16.size()}};
    const std::string path = testing::TempDir() + "batch_input_stdin.txt";
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(::dup2(::fileno(file), 0), 0);
        {
            stddev::batch_input input({});
            stddev::tokens::token_reader reader = input.reader();
            std::vector<double> values(4096);
            std::size_t count = 0;
            while (std::size_t n = reader.next_numbers(values)) count += n;
            EXPECT_EQ(count, c.text.size() == utf16.size() ? 2 : c.text.size() / 2);
            EXPECT_GE(input.bytes_read(), c.at_least);
            EXPECT_LE(input.bytes_read(), c.text.size());
        }
        std::fclose(file);
    }
    ASSERT_EQ(::dup2(saved, 0), 0);
    ::close(saved);
    std::remove(path.c_str());
}
#endif

#ifdef __linux__
// Whether `p` lies in a mapping of the file with inode `inode`, as the
// system lists this process's mappings.
bool in_mapping_of(ino_t inode, const char* p) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device;
        unsigned long long node = 0;
        if (!(fields >> range >> perms >> offset >> device >> node) || node != inode) continue;
        const std::size_t dash = range.find('-');
        const auto from = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto to = std::stoull(range.substr(dash + 1), nullptr, 16);
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        if (at >= from && at < to) return true;
    }
    return false;
}

// Mapped standard input in UTF-8 is scanned where it lies, no copy made:
// the reader's window looks into the file's mapping.
TEST(BatchInput, MappedUtf8StandardInputIsScannedInPlace) {
    const std::string path = testing::TempDir() + "batch_input_in_place.txt";
    std::ofstream(path, std::ios::binary) << "1 3\n5\n";
    struct stat file_status {};
    ASSERT_EQ(::stat(path.c_str(), &file_status), 0);
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(::dup2(::fileno(file), 0), 0);
    {
        stddev::batch_input input({});
        int inputs = 0;
        input.for_each_input([&](stddev::batch_input::one_input& one) {
            ++inputs;
            const stddev::tokens::window_view view = one.window->move_on(0);
            EXPECT_EQ(std::string_view(view.data, view.size), "1 3\n5\n");
            EXPECT_TRUE(in_mapping_of(file_status.st_ino, view.data));
        });
        EXPECT_EQ(inputs, 1);
    }
    std::fclose(file);
    ASSERT_EQ(::dup2(saved, 0), 0);
    ::close(saved);
    std::remove(path.c_str());
}
#endif

}  // namespace
