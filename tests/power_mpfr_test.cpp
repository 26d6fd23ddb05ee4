// The correctly rounded real power against MPFR: the checked-in table's bits
// (which the Windows tests hold the library to), and a million pairs of the
// seeded families through the library's power.
#include "correct_pow.hpp"
#include "power_oracle.hpp"
#include "library_power.hpp"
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
#include <string>

namespace {

namespace pp = power_pairs;
namespace ml = math_lib;

// Hexadecimal floating point shows every bit of the value, so two doubles one unit apart never
// print alike.
std::string show(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// Any NaN equals any other, whatever its sign or payload. Everything else is compared by bits, so
// +0 and -0 differ, which == would miss.
bool same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(PowerTable, IsMpfrs) {
    for (std::size_t i = 0; i < std::size(pp::fixed_pairs); ++i) {
        const pp::pair p = pp::fixed_pairs[i];
        EXPECT_TRUE(same(std::bit_cast<double>(pp::fixed_expected[i]), correct_pow_reference(p.x, p.y)))
            << "fixed " << i << ": " << show(p.x) << " ** " << show(p.y);
    }
    // One generator runs through the whole table, so pair i depends on every draw before it. The
    // seed, the order of the draws and the turn of the families, i % family_count, must stay as
    // they were for the stored results, or the later entries no longer belong to their pairs.
    pp::rng g{21};
    for (std::size_t i = 0; i < std::size(pp::random_expected); ++i) {
        const pp::pair p = pp::family_pair(static_cast<int>(i % pp::family_count), g);
        ASSERT_TRUE(same(std::bit_cast<double>(pp::random_expected[i]), correct_pow_reference(p.x, p.y)))
            << "random " << i << ": " << show(p.x) << " ** " << show(p.y);
    }
    // The measured pairs have a generator of their own, so the number of random entries does not
    // affect them.
    pp::rng m{1};
    for (std::size_t i = 0; i < std::size(pp::measured_expected); ++i) {
        const pp::pair p = pp::measured(m);
        ASSERT_TRUE(same(std::bit_cast<double>(pp::measured_expected[i]), correct_pow_reference(p.x, p.y)))
            << "measured " << i << ": " << show(p.x) << " ** " << show(p.y);
    }
}

class PowerFamily : public testing::TestWithParam<int> {};

// 1,000,000 pairs in all, one family per test so that they run side by side.
TEST_P(PowerFamily, MillionPairsAgreeWithMpfr) {
    const int family = GetParam();
    // Each family has its own seed, so its pairs are the same whichever tests run, and in whatever
    // order.
    pp::rng g{1000 + static_cast<std::uint64_t>(family)};
    const int count = 1000000 / pp::family_count;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const pp::pair p = pp::family_pair(family, g);
        const double got = library_power(p.x, p.y);
        const double want = correct_pow_reference(p.x, p.y);
        // The count rises on every mismatch, but only the first ten are printed; the check after
        // the loop gives the full number.
        if (!same(got, want) && ++failures <= 10)
            ADD_FAILURE() << "power(" << show(p.x) << ", " << show(p.y) << ") = " << show(got) << ", want "
                          << show(want);
    }
    EXPECT_EQ(failures, 0);
}

// The range leaves out its end, so the families run from 0 to family_count - 1.
INSTANTIATE_TEST_SUITE_P(Families, PowerFamily, testing::Range(0, pp::family_count));

}  // namespace
