#include "app/byte_size.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

TEST(ByteSize, Forms) {
    const std::uint64_t max = UINT64_MAX;
    struct {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"0", 0},
        {"4096", 4096},
        {"007K", 7 * 1024},
        {"100B", 100},
        // K, M, G, T in either case, alone or with iB: powers of 1024
        {"1K", 1024},
        {"8k", 8192},
        {"64m", 64ull << 20},
        {"64M", 64ull << 20},
        {"64MiB", 64ull << 20},
        {"3G", 3ull << 30},
        {"2t", 2ull << 40},
        {"1TiB", 1ull << 40},
        // with B: powers of 1000
        {"64MB", 64'000'000},
        {"1kB", 1000},
        {"2GB", 2'000'000'000},
        {"1TB", 1'000'000'000'000},
        // fractions, rounded down to whole bytes
        {"1.5G", 3ull << 29},
        {"0.1K", 102},
        {"0.999999999999999999999K", 1023},
        {"1.5MB", 1'500'000},
        {"18446744073709551615", max},
        {"18446744073709551616", std::nullopt},
        {"17179869184G", std::nullopt},  // 2^64 bytes
        {"16777215.9999999999999999999T", max},
        {"16777216T", std::nullopt},
        {"", std::nullopt},
        {"K", std::nullopt},
        {"B", std::nullopt},
        {".5K", std::nullopt},
        {"1.K", std::nullopt},
        {"1.5", std::nullopt},
        {"1.5B", std::nullopt},
        {"1Kb", std::nullopt},
        {"1KIB", std::nullopt},
        {"1P", std::nullopt},
        {"1 K", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1,5G", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stddev::parse_size(c.text), c.bytes);
    }
}

// A size is read from its own characters only, not from those that follow
// it in memory: here a '.' that would start a fraction.
TEST(ByteSize, EndsWhereItsTextEnds) {
    constexpr std::string_view buffer = "12.5K";
    EXPECT_EQ(stddev::parse_size(buffer.substr(0, 2)), 12u);
    EXPECT_EQ(stddev::parse_size(buffer.substr(2, 0)), std::nullopt);
}

}  // namespace
