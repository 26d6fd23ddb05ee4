#include "compute/accuracy_check.hpp"

#include "compute/exact_moments.hpp"
#include "compute/stddev.hpp"
#include "text/text_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ml = math_lib;

namespace {

using stddev::deviation_bounds;
using stddev::exact_deviation_bounds;
using stddev::two_pass_trace;
using integer = stddev::exact_moments::integer;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The data sets: the cases where the default loses digits, ordinary data
// it gets right, and values at the ends of the range of doubles.
std::vector<double> copies(std::size_t n, double x) { return std::vector<double>(n, x); }

std::vector<double> offset_integers(double offset, int n, int spread) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(offset + i % (spread + 1));
    return v;
}

std::vector<double> uniform(std::size_t n, double offset, double half_width, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> dist(-half_width, half_width);
    std::vector<double> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(offset + dist(gen));
    return v;
}

// A Unix time with random microseconds.
std::vector<double> unix_times(std::size_t n) {
    std::mt19937_64 gen(7);
    std::vector<double> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(1734700000.0 + static_cast<double>(gen() % 1000000) / 1e6);
    return v;
}

// Magnitudes from 2^-40 to 2^10 of either sign, so that every pass rounds
// at a different scale.
std::vector<double> mixed_scales(std::size_t n) {
    std::mt19937_64 gen(3);
    std::vector<double> v;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = std::ldexp(1.0 + static_cast<double>(gen() >> 12) / 0x1p52, static_cast<int>(gen() % 51) - 40);
        v.push_back(gen() % 2 ? x : -x);
    }
    return v;
}

struct run {
    std::string text;                        // what the default prints
    std::optional<deviation_bounds> bounds;  // what the check makes of it
    integer p, q;                            // σ² = p / q exactly
    std::string exact;                       // exact_stddev's text
};

run check(const std::vector<double>& values) {
    run r;
    two_pass_trace trace;
    r.text = stddev::text::fixed6(stddev::stddev_real(values, ml::Number(values.size()), trace));
    r.bounds = exact_deviation_bounds(values.size(), trace);
    stddev::exact_moments moments;
    moments.add(values);
    const integer n = values.size();
    r.p = n * moments.sum_of_squares() - moments.sum() * moments.sum();
    r.q = (n * (n - 1)) << 2148;
    r.exact = stddev::exact_stddev(moments);
    return r;
}

// Compares x² with p / q exactly: negative, zero or positive.
int compare_square(double x, const integer& p, const integer& q) {
    int e = 0;
    const double f = std::frexp(x, &e);
    const integer m = static_cast<std::int64_t>(std::ldexp(f, 53));  // x = m 2^(e - 53)
    integer left = m * m * q, right = p;
    const int shift = 2 * (e - 53);
    if (shift >= 0) {
        left <<= shift;
    } else {
        right <<= -shift;
    }
    return left < right ? -1 : left > right ? 1 : 0;
}

struct data_set {
    const char* name;
    std::vector<double> values;
    bool decided;  // whether the bounds decide the default's text alone
};

// decided is false where the default loses digits (the default's text is
// not the exact one, so no interval around the exact deviation can hold it)
// and at an exact tie, where any interval holds both neighbours.
const std::vector<data_set>& data_sets() {
    static const std::vector<data_set> sets = {
        {"1 3", {1, 3}, true},
        {"1 2", {1, 2}, true},
        {"equal values", {5, 5, 5}, true},
        {"copies of 1734700000.123456", copies(100'000, 1734700000.123456), false},
        {"unix times plus microseconds", unix_times(200'000), true},
        {"10^15 + 0..10", offset_integers(1e15, 1000, 10), false},
        {"uniform in [-1000, 1000]", uniform(200'000, 0, 1000, 1), true},
        {"uniform in 10^6 +- 1", uniform(200'000, 1e6, 1, 2), true},
        {"uniform in 10^9 +- 1000", uniform(100'000, 1e9, 1000, 4), true},
        {"magnitudes 2^-40 to 2^10", mixed_scales(50'000), true},
        {"subnormals", {5e-324, 1e-320, 0, 3e-322}, true},
        {"near the top of the range", {1e150, -1e150, 3e150}, false},  // no double has six decimals
        {"sigma a tie, 1/128", {-1.0 / 128, 0, 1.0 / 128}, false},
        {"sigma 2^-40 above the tie", {-(1.0 / 128 + 0x1p-40), 0, 1.0 / 128 + 0x1p-40}, true},
        {"sigma an ulp above the tie", {-(1.0 / 128 + 0x1p-59), 0, 1.0 / 128 + 0x1p-59}, false},
    };
    return sets;
}

TEST(AccuracyCheck, BoundsHoldTheExactDeviation) {
    for (const data_set& set : data_sets()) {
        SCOPED_TRACE(set.name);
        const run r = check(set.values);
        ASSERT_TRUE(r.bounds);
        EXPECT_LE(r.bounds->low, r.bounds->high);
        EXPECT_LE(compare_square(r.bounds->low, r.p, r.q), 0) << std::hexfloat << r.bounds->low;
        EXPECT_GE(compare_square(r.bounds->high, r.p, r.q), 0) << std::hexfloat << r.bounds->high;
    }
}

// Decided means the default's text is the exact one; where the bounds do
// not decide, the exact sums do.
TEST(AccuracyCheck, DecidesOrdinaryDataAlone) {
    for (const data_set& set : data_sets()) {
        SCOPED_TRACE(set.name);
        const run r = check(set.values);
        const bool decided = stddev::rounds_to(*r.bounds, r.text, 6);
        EXPECT_EQ(decided, set.decided) << r.text << " exact " << r.exact;
        if (decided) {
            EXPECT_EQ(r.text, r.exact);
        }
    }
}

// Random data sets of every shape the passes round differently on: offsets
// from 0 to 2^60 against spreads from 2^-40 to 2^40, few distinct values,
// one outlier among many, magnitudes alternating far apart. The bounds
// hold every time, and decide only what the exact sums confirm.
TEST(AccuracyCheck, BoundsHoldOnRandomShapes) {
    std::mt19937_64 gen(11);
    auto uniform_int = [&gen](int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); };
    auto unit = [&gen] { return std::uniform_real_distribution<double>(-1, 1)(gen); };
    for (int round = 0; round < 3000; ++round) {
        const auto n = static_cast<std::size_t>(uniform_int(2, 400));
        const double offset = uniform_int(0, 1) ? std::ldexp(1.0, uniform_int(0, 60)) * unit() : 0.0;
        const double spread = std::ldexp(1.0, uniform_int(-40, 40));
        std::vector<double> values;
        const int shape = uniform_int(0, 3);
        for (std::size_t i = 0; i < n; ++i) {
            double x = offset + spread * unit();
            if (shape == 1) x = offset + spread * uniform_int(0, 2);
            if (shape == 2 && i == n / 2) x = offset + spread * 0x1p30 * unit();
            if (shape == 3 && i % 2) x = offset + spread * 0x1p-30 * unit();
            values.push_back(x);
        }
        const run r = check(values);
        ASSERT_TRUE(r.bounds) << round;
        ASSERT_LE(compare_square(r.bounds->low, r.p, r.q), 0) << round << " " << std::hexfloat << r.bounds->low;
        ASSERT_GE(compare_square(r.bounds->high, r.p, r.q), 0) << round << " " << std::hexfloat << r.bounds->high;
        if (stddev::rounds_to(*r.bounds, r.text, 6)) {
            ASSERT_EQ(r.text, r.exact) << round;
        }
    }
}

TEST(AccuracyCheck, NoBoundsWithoutFiniteSums) {
    for (const std::vector<double>& values :
         std::vector<std::vector<double>>{{1, inf}, {nan, 1}, {-inf, inf}, {1.7e308, 1.7e308}, {1e154, -1e154}}) {
        two_pass_trace trace;
        stddev::stddev_real(values, ml::Number(values.size()), trace);
        EXPECT_FALSE(exact_deviation_bounds(values.size(), trace)) << values[0];
    }
    const two_pass_trace any{0.0, 1.0, 0.0, 0.0};
    EXPECT_TRUE(exact_deviation_bounds(2, any));
    EXPECT_FALSE(exact_deviation_bounds(1, any));
    EXPECT_FALSE(exact_deviation_bounds(stddev::max_bounded_count + 1, any));
    EXPECT_TRUE(exact_deviation_bounds(stddev::max_bounded_count, any));
}

// The trace only watches: the result is the untraced one to the bit.
TEST(AccuracyCheck, TracingLeavesTheResult) {
    for (const data_set& set : data_sets()) {
        two_pass_trace trace;
        const ml::Number n(set.values.size());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(stddev::stddev_real(set.values, n, trace)),
                  std::bit_cast<std::uint64_t>(stddev::stddev_real(set.values, n)))
            << set.name;
    }
}

TEST(AccuracyCheck, RoundsToAtAnyDigits) {
    const deviation_bounds near_tie{0.0078124, 0.0078126};
    EXPECT_FALSE(stddev::rounds_to(near_tie, "0.007812", 6));
    EXPECT_FALSE(stddev::rounds_to(near_tie, "0.007813", 6));
    EXPECT_TRUE(stddev::rounds_to(near_tie, "0.00781", 5));
    EXPECT_TRUE(stddev::rounds_to(near_tie, "0.008", 3));
    EXPECT_TRUE(stddev::rounds_to(near_tie, "0", 0));
}

}  // namespace
