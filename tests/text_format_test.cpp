#include "text_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using stddev::text::fixed6;

namespace {

TEST(Fixed6, RoundsTheExactBinaryValue) {
    struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.000000"},
        {-0.0, "-0.000000"},
        {1.0, "1.000000"},
        {1.4142135623730951, "1.414214"},
        {0.7071067811865476, "0.707107"},
        // exact ties go to the even digit
        {1.0 / 128, "0.007812"},         // 0.0078125
        {3.0 / 128, "0.023438"},         // 0.0234375
        {0.0000005, "0.000000"},                  // the double is just below the tie
        {0.0000005000000000000001, "0.000001"},   // and this one just above
        {9.9999995, "9.999999"},                  // below ...5
        {1.0000005, "1.000001"},                  // above ...5
        // carries through every digit
        {9.9999996, "10.000000"},
        {999999.9999999, "1000000.000000"},
        {0.0000004999, "0.000000"},
        {-0.0000004999, "-0.000000"},
        // large values print every integer digit, never an exponent
        {1e21, "1000000000000000000000.000000"},
        {9007199254740993.0, "9007199254740992.000000"},
        {123456789.123456789, "123456789.123457"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fixed6(c.value), c.text);
    }
}

TEST(Fixed6, HugeValuesKeepAllDigits) {
    std::string max = fixed6(std::numeric_limits<double>::max());
    EXPECT_EQ(max.size(), 309u + 7u);
    EXPECT_EQ(max.substr(0, 17), "17976931348623157");
    EXPECT_EQ(max.substr(309), ".000000");
    EXPECT_EQ(fixed6(1e300).size(), 301u + 7u);
    EXPECT_EQ(fixed6(std::numeric_limits<double>::denorm_min()), "0.000000");
}

TEST(Fixed6, NonFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(fixed6(inf), "inf");
    EXPECT_EQ(fixed6(-inf), "-inf");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(fixed6(nan), "nan");
    EXPECT_EQ(fixed6(-nan), "nan");
    volatile double i = inf;
    EXPECT_EQ(fixed6(i - i), "nan");  // sign bit set on x86
}

// glibc's printf converts exactly too, by other code: an independent oracle.
TEST(Fixed6, AgreesWithPrintfOnRandomDoubles) {
    std::mt19937_64 rng(42);
    char expected[400];
    for (int i = 0; i < 200000; ++i) {
        double v = std::bit_cast<double>(rng());
        if (!std::isfinite(v) || std::fabs(v) > 1e30) v = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80));
        std::snprintf(expected, sizeof expected, "%.6f", v);
        ASSERT_EQ(fixed6(v), expected) << std::hexfloat << v;
    }
}

}  // namespace
