#include "compute/exact_moments.hpp"

#include <math_lib/math_lib.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using stddev::exact_moments;
using integer = exact_moments::integer;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The model: a finite double in units of 2^-1074, from frexp and ldexp
// rather than from its bits.
integer in_units(double x) {
    if (x == 0) return 0;
    int e = 0;
    const double f = std::frexp(x, &e);                              // x = f 2^e, 1/2 <= |f| < 1
    // A double has at most 53 significant bits, so f 2^53 is whole and fits 64 bits. For x = 1, f
    // is 1/2, e is 1 and m is 2^52; the shift is then 1022 and the result 2^1074 units.
    const integer m = static_cast<std::int64_t>(std::ldexp(f, 53));  // x = m 2^(e - 53)
    const int shift = e - 53 + 1074;
    if (shift >= 0) return m << shift;
    // Only small subnormals come here. For 2^-1074 itself e is -1073, m is 2^52 and the shift is
    // -52, which gives 1 unit. The bits divided away must be zeros, and the check below proves it
    // by shifting back.
    const integer units = m / (integer(1) << -shift);
    EXPECT_EQ(units << -shift, m) << x;
    return units;
}

void expect_exact_sums(const exact_moments& moments, const std::vector<double>& values) {
    // The sum is in units of 2^-1074, the squares in units of 2^-2148, as each is a product of two
    // such numbers.
    integer sum = 0, squares = 0;
    for (double x : values) {
        const integer u = in_units(x);
        sum += u;
        squares += u * u;
    }
    EXPECT_EQ(moments.count(), values.size());
    EXPECT_FALSE(moments.nonfinite());
    EXPECT_EQ(moments.sum(), sum);
    EXPECT_EQ(moments.sum_of_squares(), squares);
}

TEST(ExactMoments, SumsAreExactOverTheWholeRangeOfDoubles) {
    const double min_subnormal = std::numeric_limits<double>::denorm_min();
    const double max = std::numeric_limits<double>::max();
    // Any bits but those of infinities and NaNs: every exponent field.
    std::vector<double> any_bits;
    // The fixed seed gives the same values at every run, so a failure can be repeated.
    std::mt19937_64 gen(19);
    while (any_bits.size() < 20'000) {
        const double x = std::bit_cast<double>(gen());
        if (std::isfinite(x)) any_bits.push_back(x);
    }
    const std::vector<std::vector<double>> cases = {
        {},
        {1, 3},
        {0.0, -0.0},
        {min_subnormal, -min_subnormal, min_subnormal, 3 * min_subnormal},
        {std::numeric_limits<double>::min(), -std::numeric_limits<double>::min() / 3},
        {max, max, -max, max, 1e-300, min_subnormal},
        {1e15 + 3, 1e15 + 7, 1e15, -1e-320, 1e308, 0.1},
        any_bits,
    };
    for (const std::vector<double>& values : cases) {
        SCOPED_TRACE(values.size());
        exact_moments whole;
        whole.add(values);
        expect_exact_sums(whole, values);
        // The same values through the other overload of add, which must reach the same totals as
        // the span did.
        exact_moments one_by_one;
        for (double x : values) one_by_one.add(x);
        expect_exact_sums(one_by_one, values);
    }
}

// Past 2^22 values the bins are folded into the totals: 5 million of the
// largest significand, nearly all of one sign, whose squares would overflow
// a bin before the end.
TEST(ExactMoments, SumsStayExactPastTheFold) {
    const double big = std::nextafter(2.0, 0.0);  // (2^53 - 1) 2^-52
    std::vector<double> values(5'000'000, big);
    for (std::size_t i = 0; i < values.size(); i += 100) values[i] = -big;
    exact_moments moments;
    // In uneven pieces, so that a fold falls inside one.
    std::span<const double> rest(values);
    while (!rest.empty()) {
        // Three pieces make 3703701 values and four make 4938268, so the 2^22nd value, 4194304,
        // lies inside the fourth.
        const std::size_t k = std::min<std::size_t>(rest.size(), 1'234'567);
        moments.add(rest.first(k));
        rest = rest.subspan(k);
    }
    const integer u = in_units(big);
    const auto negatives = static_cast<std::int64_t>((values.size() + 99) / 100);
    EXPECT_EQ(moments.count(), values.size());
    // Each negative costs two: one not added and one taken away. With 50000 of them among 5000000
    // values the sum is 4900000 u, while the squares don't see the sign.
    EXPECT_EQ(moments.sum(), u * (static_cast<std::int64_t>(values.size()) - 2 * negatives));
    EXPECT_EQ(moments.sum_of_squares(), u * u * static_cast<std::int64_t>(values.size()));
}

TEST(ExactMoments, AnInfinityOrANaNGivesNan) {
    for (double bad : {inf, -inf, nan, -nan}) {
        SCOPED_TRACE(bad);
        exact_moments moments;
        moments.add(std::vector<double>{1, bad, 2});
        EXPECT_TRUE(moments.nonfinite());
        EXPECT_EQ(stddev::exact_stddev(moments), "nan");
        // Still so once folded.
        moments.add(std::vector<double>(std::size_t{1} << 22, 1.0));
        EXPECT_TRUE(moments.nonfinite());
        EXPECT_EQ(stddev::exact_stddev(moments), "nan");
        moments = exact_moments();
        moments.add(std::vector<double>{1, 3});
        EXPECT_FALSE(moments.nonfinite());
        EXPECT_EQ(stddev::exact_stddev(moments), "1.414214");
    }
}

TEST(ExactMoments, FewerThanTwoValuesThrowAsStddevDoes) {
    exact_moments moments;
    // The divisor is n - 1, which is zero for a single value; no values at all must throw the same
    // error.
    EXPECT_THROW(stddev::exact_stddev(moments), math_lib::division_by_zero);
    moments.add(5.0);
    EXPECT_THROW(stddev::exact_stddev(moments), math_lib::division_by_zero);
}

TEST(ExactMoments, SquareRootRoundedToDigits) {
    struct row {
        integer p, q;
        unsigned digits;
        const char* text;
    };
    const std::vector<row> rows = {
        {0, 1, 6, "0.000000"},
        {2, 1, 6, "1.414214"},
        {1, 4, 6, "0.500000"},
        {1, 1'000'000'000'000, 6, "0.000001"},
        {1, 4'000'000'000'000, 6, "0.000000"},  // 0.0000005: a tie, to even 0
        {9, 4'000'000'000'000, 6, "0.000002"},  // 0.0000015: a tie, to even 2
        {1, 16384, 6, "0.007812"},              // 1/128 = 0.0078125
        {9, 16384, 6, "0.023438"},              // 3/128 = 0.0234375
        {integer(1) << 2148, integer(1) << 2148, 6, "1.000000"},
        {pow(integer(10), 310), 2, 6,
         "70710678118654752440084436210484903928483593768847403658833986899536623923105351942519376716382078636750"
         "692311545614851246241802792536860632206074854996791.570661"},
        // no point with no decimals; ties to the even integer
        {2, 1, 0, "1"},
        {25, 4, 0, "2"},  // 2.5
        {49, 4, 0, "4"},  // 3.5
        {0, 1, 0, "0"},
        {2, 1, 1, "1.4"},
        {99, 100, 1, "1.0"},  // 0.994..., a carry into the integer digit
        // past the digits of any double
        {2, 1, 30, "1.414213562373095048801688724210"},
        {1, pow(integer(10), 40), 20, "0.00000000000000000001"},
        {1, pow(integer(10), 40), 19, "0.0000000000000000000"},  // 10^-20 rounds down
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(stddev::fixed_sqrt(r.p, r.q, r.digits), r.text);
    }
}

}  // namespace
