#include "text/text_format.hpp"

#include "numbers/number_grammar.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

using stddev::text::fixed;
using stddev::text::fixed6;
using stddev::text::shortest;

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
        {1.0 / 128, "0.007812"},                 // 0.0078125
        {3.0 / 128, "0.023438"},                 // 0.0234375
        {0.0000005, "0.000000"},                 // the double is just below the tie
        {0.0000005000000000000001, "0.000001"},  // and this one just above
        {9.9999995, "9.999999"},                 // below ...5
        {1.0000005, "1.000001"},                 // above ...5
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

TEST(Fixed, OtherDigitCounts) {
    struct {
        double value;
        unsigned digits;
        const char* text;
    } cases[] = {
        {1.5, 0, "2"},  // no point; ties to the even integer
        {2.5, 0, "2"},
        {-0.0, 0, "-0"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {9.96, 1, "10.0"},
        {0.1, 17, "0.10000000000000001"},
        {1e21, 17, "1000000000000000000000.00000000000000000"},
        {std::numeric_limits<double>::infinity(), 0, "inf"},
        {-std::numeric_limits<double>::quiet_NaN(), 17, "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fixed(c.value, c.digits), c.text);
    }
    EXPECT_EQ(fixed(-std::numeric_limits<double>::max(), 17).size(), 1u + 309u + 18u);
}

// glibc's printf converts exactly too, by other code: an independent oracle.
TEST(Fixed, AgreesWithPrintfOnRandomDoubles) {
    std::mt19937_64 rng(42);
    char expected[400];
    for (int i = 0; i < 200000; ++i) {
        double v = std::bit_cast<double>(rng());
        if (!std::isfinite(v) || std::fabs(v) > 1e30)
            v = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80));
        const unsigned digits = static_cast<unsigned>(i) % (stddev::text::max_fixed_digits + 1);
        std::snprintf(expected, sizeof expected, "%.*f", static_cast<int>(digits), v);
        ASSERT_EQ(fixed(v, digits), expected) << std::hexfloat << v << " " << digits;
    }
}

// Expected texts are Python's repr of the same doubles.
TEST(Shortest, LayoutAtEveryBoundary) {
    struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-1000.0, "-1000.0"},
        {1.5, "1.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {999.9999999999999, "999.9999999999999"},
        // exponent -4 is still fixed, -5 is not
        {0.0001, "0.0001"},
        {-0.0001, "-0.0001"},
        {0.00012345678901234567, "0.00012345678901234567"},
        {9.999e-05, "9.999e-05"},
        {5e-05, "5e-05"},
        {1e-05, "1e-05"},
        {1.2345e-07, "1.2345e-07"},
        // exponent 15 is still fixed, 16 is not; integral values keep ".0"
        {100.0, "100.0"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {1234567890123456.8, "1234567890123456.8"},
        {9007199254740992.0, "9007199254740992.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1e22, "1e+22"},
        {-1e300, "-1e+300"},
        // the extremes: three exponent digits, a subnormal of one digit
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortest(c.value), c.text);
        char buf[stddev::text::shortest_max];
        EXPECT_EQ(std::string_view(buf, shortest(buf, c.value)), c.text);
    }
}

// Random bit patterns cover every exponent evenly, subnormals included;
// every other value is drawn from around the fixed-notation range, which
// holds few binary exponents. The text must read back through the driver's
// own reader to the same bits, and take an exponent exactly outside
// [1e-4, 1e16).
TEST(Shortest, RoundTripsThroughTheNumberReader) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 500000; ++i) {
        std::uint64_t b = rng();
        // exponent field 1003..1080: magnitudes from 2^-20 to 2^57
        if (i % 2 == 1) b = (b & 0x800FFFFFFFFFFFFFu) | (std::uint64_t{1003 + b % 78} << 52);
        const double v = std::bit_cast<double>(b);
        if (!std::isfinite(v)) continue;
        const std::string text = shortest(v);
        const std::optional<double> back = stddev::tokens::parse_number(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(v)) << text;
        const double mag = std::fabs(v);
        const bool exponent = mag != 0.0 && (mag < 0.0001 || mag >= 1e16);
        ASSERT_EQ(text.find('e') != std::string::npos, exponent) << text;
        ASSERT_LE(text.size(), stddev::text::shortest_max) << text;
    }
}

}  // namespace
