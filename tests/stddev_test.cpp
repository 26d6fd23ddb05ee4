#include "stddev.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

namespace ml = math_lib;

namespace {

std::string sd(const std::vector<double>& v) { return stddev::stddev(v, ml::Number(v.size())); }

TEST(Stddev, KnownResults) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        std::vector<double> values;
        const char* text;
    } cases[] = {
        {{1, 3}, "1.414214"},
        {{1, 2}, "0.707107"},
        {{5, 5}, "0.000000"},
        {{-5, -5, -5}, "0.000000"},
        {{2, 4, 4, 4, 5, 5, 7, 9}, "2.138090"},
        // The two-pass method keeps these exact; sum and sum of squares in
        // one pass would cancel to 0.
        {{1000000004, 1000000007, 1000000013, 1000000016}, "5.477226"},
        // Infinities and NaN make the mean non-finite, the deviations NaN.
        {{1, inf}, "nan"},
        {{-inf, 1}, "nan"},
        {{inf, -inf}, "nan"},
        {{1, nan}, "nan"},
        // Each square is a double, their sum is not.
        {{1.2e154, -1.2e154}, "inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sd(c.values), c.text);
    }
}

// The expected text holds only for the specified order of separately
// rounded steps. Summing in reverse, exactly (fsum), with a fused
// multiply-add for the squares, or in one pass all give
// "51991467468309.820312" (worked out with exact rational arithmetic).
TEST(Stddev, EveryStepIsOneRoundedOperationInOrder) {
    std::vector<double> v = {26873233264915.285, 102814508929937.86, 34989780716290.855,
                             -31650479482725.57, 74875138732100.42,  101928516747580.72};
    EXPECT_EQ(sd(v), "51991467468309.812500");
}

TEST(Stddev, StepsGiveRealsOfTheRightValue) {
    std::vector<double> v = {1, 3};
    ml::Number total = stddev::add(v);
    EXPECT_EQ(total, ml::Number(4.0));
    EXPECT_EQ(stddev::add({}), ml::Number(0.0));
    ml::Number mean = stddev::avg(total, 2);
    EXPECT_EQ(mean, ml::Number(2.0));
    EXPECT_EQ(stddev::sum_sq_diff(v, mean), ml::Number(2.0));
    // -0.0 + 0.0 is +0.0: the sums start at +0.0, so an empty list gives +0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(stddev::add({}).real()), 0u);
}

TEST(Stddev, FailuresPassThrough) {
    std::vector<double> one = {1};
    try {
        stddev::stddev(one, 1);
        FAIL() << "no error";
    } catch (const ml::division_by_zero& e) {
        EXPECT_STREQ(e.what(), "Division by zero.");
    }
    try {
        stddev::stddev({}, 0);
        FAIL() << "no error";
    } catch (const ml::division_by_zero& e) {
        EXPECT_STREQ(e.what(), "Division by zero.");
    }
    std::vector<double> big = {1e200, 0};
    try {
        sd(big);
        FAIL() << "no error";
    } catch (const ml::overflow& e) {
        EXPECT_STREQ(e.what(), "Numerical result out of range");
    }
}

}  // namespace
