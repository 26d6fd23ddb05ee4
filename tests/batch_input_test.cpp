#include "batch_input.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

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
    std::remove(a.c_str());
    std::remove(b.c_str());
}

}  // namespace
