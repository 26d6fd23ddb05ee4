#include "numbers/plain_numeral.hpp"
#include "conversion_suites.hpp"
#include "numbers/token_scan.hpp"

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

using stddev::tokens::plain_shape;
using stddev::tokens::plain_shape_unpadded;

namespace {

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// fast_float's value of a numeral with at most one sign, the oracle.
std::optional<double> oracle(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
    double v = 0;
    const auto r = fast_float::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return negative ? -v : v;
}

// The converter's answer for `token`, the same unpadded and padded with
// bytes that would be digits of the token if they were read as such.
std::optional<double> convert(std::string_view token) {
    double unpadded = 0;
    const bool took = plain_shape_unpadded(token.data(), token.data() + token.size(), unpadded);
    const std::string padded = std::string(token) + "99999999";
    double v = 0;
    const bool took_padded = plain_shape(padded.data(), padded.data() + token.size(), v);
    EXPECT_EQ(took, took_padded) << token;
    if (!took || !took_padded) return std::nullopt;
    EXPECT_EQ(bits(v), bits(unpadded)) << token;
    return v;
}

// What each scan loop that this processor runs makes of `token` (the
// AVX2 loop's own converter among them), with digits before and after it
// that must not be taken for its own: the same as the scalar loop.
std::optional<double> convert_in_every_loop(std::string_view token) {
    using stddev::tokens::scan_loop;
    const std::string before(stddev::tokens::numeral_reach_before + 7, '9');
    const std::string text = before + std::string(token) + "99999999";
    const char* first = text.data() + before.size();
    const char* last = first + token.size();
    double scalar = 0;
    const bool took = stddev::tokens::numeral_in_loop(scan_loop::scalar, first, last, scalar);
    for (scan_loop loop : stddev::tokens::vector_loops()) {
        double v = 0;
        EXPECT_EQ(stddev::tokens::numeral_in_loop(loop, first, last, v), took)
            << token << " loop " << static_cast<int>(loop);
        if (took) {
            EXPECT_EQ(bits(v), bits(scalar)) << token << " loop " << static_cast<int>(loop);
        }
    }
    if (!took) return std::nullopt;
    return scalar;
}

// Whatever the converter takes it must give fast_float's bits for, and so
// must every loop.
void expect_same_as_oracle(std::string_view token) {
    const std::optional<double> want = oracle(token);
    if (const std::optional<double> in_loops = convert_in_every_loop(token)) {
        ASSERT_TRUE(want.has_value()) << "loops took what is no numeral: " << token;
        ASSERT_EQ(bits(*in_loops), bits(*want)) << token;
    }
    const std::optional<double> got = convert(token);
    if (!got) return;
    ASSERT_TRUE(want.has_value()) << "took what is no numeral: " << token;
    ASSERT_EQ(bits(*got), bits(*want)) << token;
}

TEST(PlainNumeral, TakesEachShape) {
    // clang-format off
    const char* cases[] = {
        "5", "-5", "+5", "5.", ".5", "-.5", "0", "-0", "+0", "0.0", "-0.000", "007", "00000000000000000000001",
        "12345678", "123456789", "1234567.5", "12345678.5", "-1234567.8901234567", "0.000123", ".000000000000000000001",
        "1e5", "1E5", "1.5e-3", "-2.5E+3", ".5e1", "5.e1", "1e0000000000000000022", "0e999999", "123e-20",
        "9007199254740992", "9007199254740994", "18014398509481985", "1234567890123456789",
        "1.234567890123456789", "0.1234567890123456789", "934.8278499648998", "-921.83380613893", "1e22", "1e24",
        "8.98846567431158e307", "1.7976931348623157e308", "2.2250738585072014e-308", "1e-307", "4.35e-5",
    };
    // clang-format on
    for (const char* token : cases) {
        SCOPED_TRACE(token);
        ASSERT_TRUE(convert(token).has_value());
        expect_same_as_oracle(token);
    }
}

TEST(PlainNumeral, DeclinesWhatIsNoPlainNumeral) {
    // clang-format off
    const char* cases[] = {
        "", "+", "-", ".", "+.", "-.", "e5", ".e5", "1e", "1e+", "1e-", "1.2.3", "1e5.5", "1e5e5", "--1", "+-1", "-+1",
        "1-", "1+", "1x", "x1", "1_0", "1_000.5", "0x10", "1,5", "inf", "nan", "-inf", " 1", "1 ", "1\n", "12345678 ",
        "1234567.x", "1234567.8901x", "1234567.8901234x", "1\xff", "\xd9\xa1",
    };
    // clang-format on
    for (const char* token : cases) {
        EXPECT_FALSE(convert(token).has_value()) << token;
        EXPECT_FALSE(convert_in_every_loop(token).has_value()) << token;
    }
}

// More than 19 digits, results that are subnormal or infinite, and exact
// midpoints between two doubles are left to the general conversion.
TEST(PlainNumeral, DeclinesWhatItCannotBeSureOf) {
    // clang-format off
    const char* cases[] = {
        "12345678901234567890", "0.12345678901234567890", "1e400", "1e-400", "4.9e-324", "2.2250738585072011e-308",
        "1.7976931348623159e308", "9007199254740993", "9007199254740993e0", "18014398509481986", "1e23",
    };
    // clang-format on
    for (const char* token : cases) {
        EXPECT_FALSE(convert(token).has_value()) << token;
        expect_same_as_oracle(token);
    }
    // Longer than the converter takes, the sign counted.
    EXPECT_FALSE(convert("1" + std::string(64, '0')).has_value());
    EXPECT_FALSE(convert("-" + std::string(64, '0')).has_value());
}

// Numerals just below a midpoint between two doubles, each of which rounds
// up when its power of five's table entry is one too large: the entries for
// 5^2, 5^-306, 5^-176 and 5^287.
TEST(PlainNumeral, JustBelowAMidpoint) {
    const struct {
        const char* token;
        std::uint64_t bits;
    } cases[] = {
        {"8075780279211969085e2", 0x4445e3b2c0d4ceb7},
        {"8274688936124775411e-306", 0x045428ec9e42c4af},
        {"8274688936124775645e-176", 0x1f522d6397250db8},
        {"8274688936124775398e287", 0x7f72da8a95089bfa},
    };
    for (const auto& c : cases) {
        const std::optional<double> v = convert(c.token);
        ASSERT_TRUE(v.has_value()) << c.token;
        EXPECT_EQ(bits(*v), c.bits) << c.token;
        const std::optional<double> in_loops = convert_in_every_loop(c.token);
        ASSERT_TRUE(in_loops.has_value()) << c.token;
        EXPECT_EQ(bits(*in_loops), c.bits) << c.token;
    }
}

// Every case of the public conversion suites that the converter takes
// gives the suite's bits, and so does every loop's conversion.
TEST(PlainNumeral, HardCasesFromConversionSuites) {
    std::size_t taken = 0;
    for_each_suite_case([&](const char* name, const std::string& text, std::uint64_t want) {
        if (const std::optional<double> in_loops = convert_in_every_loop(text)) {
            EXPECT_EQ(bits(*in_loops), want) << name << ": " << text;
            if (bits(*in_loops) != want) return false;
        }
        const std::optional<double> v = convert(text);
        if (!v) return true;
        ++taken;
        EXPECT_EQ(bits(*v), want) << name << ": " << text;
        return bits(*v) == want;
    });
    EXPECT_GT(taken, 10000u);
}

// Random significands of every length at every decimal exponent, written
// as integers, with a point and with an exponent, against fast_float; and
// the exact midpoints between large doubles, which are integers of at
// most 19 digits, with their neighbours.
TEST(PlainNumeral, RandomNumeralsAgreeWithFastFloat) {
    std::mt19937_64 rng(2024);
    for (int i = 0; i < 300000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 19);
        std::string s = std::to_string(rng() % 9 + 1);
        for (int d = 1; d < digits; ++d) s += static_cast<char>('0' + rng() % 10);
        const int point = static_cast<int>(rng() % static_cast<unsigned>(digits + 1));
        std::string with_point = s;
        with_point.insert(static_cast<std::size_t>(point), ".");
        const int exponent = static_cast<int>(rng() % 700) - 350;
        for (const std::string& token : {s, with_point, with_point + "e" + std::to_string(exponent),
                                         "-" + s + "e" + std::to_string(exponent % 30)}) {
            SCOPED_TRACE(token);
            expect_same_as_oracle(token);
        }
    }
    // Every power of five in the table, with the smallest and largest
    // significands and one between.
    for (int q = -345; q <= 310; ++q) {
        for (const char* w : {"1", "9999999999999999999", "31415926535897932"}) {
            const std::string token = std::string(w) + "e" + std::to_string(q);
            SCOPED_TRACE(token);
            expect_same_as_oracle(token);
        }
    }
    for (int i = 0; i < 100000; ++i) {
        const int e = 53 + static_cast<int>(rng() % 10);  // doubles in [2^53, 2^63)
        const std::uint64_t m = (rng() >> 12) | (std::uint64_t{1} << 52);
        const std::uint64_t mid = ((m << 1) | 1) << (e - 53);
        for (std::uint64_t w : {mid - 1, mid, mid + 1}) {
            SCOPED_TRACE(w);
            expect_same_as_oracle(std::to_string(w));
        }
    }
}

}  // namespace
