// The correctly rounded real power against bits computed with MPFR and
// checked in (power_table.inc, from power_check table): the same bits on
// every platform that runs this, Windows too.
#include "correct_pow.hpp"
#include "power_pairs.hpp"
#include "power_table.inc"

#include <math_lib/math_lib.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace pp = power_pairs;
namespace ml = math_lib;
using ml::detail::correct_pow;

std::string show(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// Bits alike; for an expected NaN, any NaN.
bool same(double got, std::uint64_t want_bits) {
    const double want = std::bit_cast<double>(want_bits);
    if (std::isnan(want)) return std::isnan(got);
    return std::bit_cast<std::uint64_t>(got) == want_bits;
}

// The pairs each path of correct_pow takes on its own.
bool in_paths_domain(pp::pair p) {
    return std::isfinite(p.x) && p.x > 0.0 && p.x != 1.0 && std::isfinite(p.y) && p.y != 0.0 && std::fabs(p.y) < 0x1p62;
}

// Runs check(pair, expected bits) over a table; reports the first few
// failures and the count.
template <class Next, class Check>
void over_table(const char* name, Next next, const std::uint64_t* expected, std::size_t count, Check check) {
    std::size_t failures = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const pp::pair p = next(i);
        const auto got = check(p, expected[i]);
        if (got && !same(*got, expected[i]) && ++failures <= 10)
            ADD_FAILURE() << name << " " << i << ": pow(" << show(p.x) << ", " << show(p.y) << ") gave " << show(*got)
                          << ", want " << show(std::bit_cast<double>(expected[i]));
    }
    EXPECT_EQ(failures, 0u) << name;
}

template <class Check>
void over_all_tables(Check check) {
    over_table(
        "fixed", [](std::size_t i) { return pp::fixed_pairs[i]; }, pp::fixed_expected, std::size(pp::fixed_pairs),
        check);
    pp::rng g{21};
    over_table(
        "random", [&g](std::size_t i) { return pp::family_pair(static_cast<int>(i % pp::family_count), g); },
        pp::random_expected, std::size(pp::random_expected), check);
    pp::rng m{1};
    over_table(
        "measured", [&m](std::size_t) { return pp::measured(m); }, pp::measured_expected,
        std::size(pp::measured_expected), check);
}

static_assert(std::size(pp::fixed_expected) == std::size(pp::fixed_pairs));
static_assert(std::size(pp::random_expected) == pp::random_table_size);

TEST(CorrectPow, MatchesTheCheckedInBits) {
    over_all_tables([](pp::pair p, std::uint64_t) { return std::optional<double>(correct_pow(p.x, p.y)); });
}

// Each path alone, where it gives a result, gives the same bits: the
// accurate and exact paths are reached only by rare pairs in the whole.
TEST(CorrectPow, FastPathIsRightWhereItDecides) {
    over_all_tables([](pp::pair p, std::uint64_t) -> std::optional<double> {
        if (!in_paths_domain(p)) return std::nullopt;
        return ml::detail::pow_fast(p.x, p.y);
    });
}

TEST(CorrectPow, ExactPathIsRightWhereItDecides) {
    over_all_tables([](pp::pair p, std::uint64_t) -> std::optional<double> {
        if (!in_paths_domain(p)) return std::nullopt;
        return ml::detail::pow_exact(p.x, p.y);
    });
}

// On every pair that is not a midpoint, which is where it ends.
TEST(CorrectPow, AccuratePathAlone) {
    std::size_t i = 0;
    over_all_tables([&i](pp::pair p, std::uint64_t) -> std::optional<double> {
        // One pair in 8 past the fixed table keeps its time down.
        const bool sampled = i < std::size(pp::fixed_pairs) || i % 8 == 0;
        ++i;
        if (!sampled || !in_paths_domain(p)) return std::nullopt;
        if (const auto e = ml::detail::pow_exact(p.x, p.y); e && !ml::detail::pow_fast(p.x, p.y)) return std::nullopt;
        return ml::detail::pow_accurate(p.x, p.y);
    });
}

// The exact path recognises the midpoints of the table: without it the
// accurate path would never end on them.
TEST(CorrectPow, MidpointsAreRecognised) {
    for (const pp::pair p : {pp::pair{10.0, 23.0},
                             {262143.0, 3.0},
                             {68718952449.0, 1.5},
                             {0.5, 1075.0},
                             {0x1.8p-214, 5.0},
                             {0x1p-430, 2.5}}) {
        EXPECT_FALSE(ml::detail::pow_fast(p.x, p.y)) << show(p.x) << " ** " << show(p.y);
        EXPECT_TRUE(ml::detail::pow_exact(p.x, p.y)) << show(p.x) << " ** " << show(p.y);
    }
}

// A root of the odd part is taken only where it is exact: 3^(1/2) and
// 9^(1/4) are irrational, 81^(3/4) and (9 * 2^-4)^(1/2) are not.
TEST(CorrectPow, ExactPathTakesOnlyExactRoots) {
    EXPECT_FALSE(ml::detail::pow_exact(3.0, 0.5));
    EXPECT_FALSE(ml::detail::pow_exact(9.0, 0.25));
    EXPECT_EQ(ml::detail::pow_exact(81.0, 0.75), std::optional<double>(27.0));
    EXPECT_EQ(ml::detail::pow_exact(0x1.2p-1, 0.5), std::optional<double>(0.75));
}

// power and root of the library reach it: a pair the C libraries round
// differently, and a cube root.
TEST(CorrectPow, PowerAndRootGoThroughIt) {
    auto expected = [](double x, double y) {
        for (std::size_t i = 0; i < std::size(pp::fixed_pairs); ++i)
            if (pp::fixed_pairs[i].x == x && pp::fixed_pairs[i].y == y)
                return std::bit_cast<double>(pp::fixed_expected[i]);
        ADD_FAILURE() << "not in the table";
        return 0.0;
    };
    EXPECT_EQ(ml::power(ml::Number(3.14), ml::Number(112.0)), ml::Number(expected(3.14, 112.0)));
    EXPECT_EQ(ml::power(ml::Number(3.14), ml::Number(112)), ml::Number(expected(3.14, 112.0)));
    EXPECT_EQ(ml::root(ml::Number(3), ml::Number(27.0)), ml::root_result(ml::Number(expected(27.0, 1.0 / 3.0))));
    EXPECT_EQ(ml::root(ml::Number(5.0), ml::Number(-2.0)), ml::root_result(ml::Number(-expected(2.0, 1.0 / 5.0))));
}

}  // namespace
