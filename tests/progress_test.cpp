// The text of the progress line.
#include "app/progress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Each row pairs raw counts with the exact text wanted: 12 MiB of 48 MiB in 2.0 seconds must read
// 25% and 6.0 MiB/s. Units step by 1024, so 1023 stays in B while 1024 turns into 1.0 KiB, and
// 2048 TiB gets no larger unit.
TEST(Progress, LineSaysHowFarTheInputIsRead) {
    constexpr std::uint64_t mib = std::uint64_t{1} << 20;
    const struct {
        std::uint64_t bytes;
        // With no total, the line has neither "of" nor a percentage. A total caps the bytes shown,
        // and a total of 0 reads as 100%.
        std::optional<std::uint64_t> total;
        std::uint64_t values;
        // At 0.0 the rate is left out. Otherwise it comes from the uncapped bytes: 101 read of 100
        // in 1.0 second shows 100 B but 101 B/s.
        double seconds;
        std::string line;
    } cases[] = {
        {12 * mib, 48 * mib, 1500000, 2.0, "12.0 MiB of 48.0 MiB (25%), 1500000 values, 6.0 MiB/s"},
        {512, std::nullopt, 3, 0.5, "512 B, 3 values, 1.0 KiB/s"},
        {1023, std::nullopt, 0, 0.0, "1023 B, 0 values"},
        {1024, std::nullopt, 1, 1.0, "1.0 KiB, 1 values, 1.0 KiB/s"},
        {1536, std::nullopt, 1, 3.0, "1.5 KiB, 1 values, 512 B/s"},
        {std::uint64_t{3} << 30, std::nullopt, 7, 1.0, "3.0 GiB, 7 values, 3.0 GiB/s"},
        {std::uint64_t{5} << 40, std::nullopt, 7, 1.0, "5.0 TiB, 7 values, 5.0 TiB/s"},
        {std::uint64_t{2048} << 40, std::nullopt, 7, 1.0, "2048.0 TiB, 7 values, 2048.0 TiB/s"},
        // The line ends put between files count as read: never past 100%.
        {101, 100, 2, 1.0, "100 B of 100 B (100%), 2 values, 101 B/s"},
        {99, 100, 2, 1.0, "99 B of 100 B (99%), 2 values, 99 B/s"},
        {5, 0, 2, 0.0, "0 B of 0 B (100%), 2 values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(stddev::progress::line(c.bytes, c.total, c.values, c.seconds), c.line);
    }
}

}  // namespace
