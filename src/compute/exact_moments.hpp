// The exact sum and sum of squares of a list of doubles, in one pass and a
// fixed amount of memory, and the sample standard deviation they give with
// no rounding before its six decimals.
//
// Every finite double is an integer multiple of 2^-1074, and its square one
// of 2^-2148, so both sums are integers in those units. A value is added
// to the bin of its sign and 11-bit exponent field, which holds the sum of
// the 53-bit significands (and their count) and of their 106-bit squares
// in 128-bit integers: 13 integer instructions a value, no branch, no
// carry to propagate.
// Every 2^22 values, before a bin of squares could overflow, the bins are
// shifted into place and added to two big integers.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#ifndef __SIZEOF_INT128__
#error "exact_moments needs a compiler with 128-bit integers"
#endif

namespace stddev {

// All that exact_moments knows of the values added: what a partial result
// carries (partial_line.hpp), from which the deviation follows.
struct exact_state {
    using integer = boost::multiprecision::cpp_int;

    std::uint64_t count = 0;  // of the values, infinities and NaNs included
    integer sum = 0;          // of the finite values, in units of 2^-1074
    integer squares = 0;      // of their squares, in units of 2^-2148
    bool nonfinite = false;   // an infinity or a NaN was among them

    bool operator==(const exact_state&) const = default;
};

class exact_moments {
public:
    using integer = exact_state::integer;

    exact_moments();

    // Adds the values of `chunk`, in any order: the sums are exact.
    void add(std::span<const double> chunk);
    void add(double v) { add(std::span<const double>(&v, 1)); }

    // Adds the values whose state is `s`, as if they had been added one by
    // one: the sums and counts add, the nonfinite flags combine. count() +
    // s.count must fit 64 bits.
    void add(const exact_state& s);

    // How many values were added, infinities and NaNs included.
    std::uint64_t count() const { return count_; }
    // Whether an infinity or a NaN was among them.
    bool nonfinite() const { return state().nonfinite; }
    // The sum of the finite values, in units of 2^-1074.
    integer sum() const { return state().sum; }
    // The sum of their squares, in units of 2^-2148.
    integer sum_of_squares() const { return state().squares; }
    // All three and the count.
    exact_state state() const;

private:
    __extension__ typedef unsigned __int128 uint128;
    struct bin {
        uint128 sum = 0;      // of the significands, their count from bit 80
        uint128 squares = 0;  // of their squares
    };
    // Adds the bins, each shifted to its place, to the three.
    void tally(integer& sum, integer& squares, bool& nonfinite) const;
    // Moves the bins into the totals.
    void fold();

    std::vector<bin> bins_;  // by sign and exponent field, the top 12 bits
    std::uint64_t count_ = 0;
    std::uint64_t in_bins_ = 0;  // values added since the last fold
    integer sum_;                // of the values folded, units of 2^-1074
    integer squares_;            // units of 2^-2148
    bool nonfinite_ = false;     // among the values folded
};

// The sample standard deviation (divisor n - 1) of the values of `state`: the
// exact square root of (n Σx² - (Σx)²) / (n (n - 1)), correctly rounded to
// `digits` decimals (six unless given) with a tie to the even digit, as
// fixed-point text with every integer digit (no exponent, however large).
// "nan" when an infinity or a NaN was among the values.
// Throws math_lib::division_by_zero "Division by zero." for fewer than two
// values, as stddev() does.
std::string exact_stddev(const exact_state& state, unsigned digits = 6);
inline std::string exact_stddev(const exact_moments& moments, unsigned digits = 6) {
    return exact_stddev(moments.state(), digits);
}

// The square root of p / q, correctly rounded to `digits` decimals (an
// exact tie to the even digit; 0 gives no point), as fixed-point text with
// every integer digit. p >= 0, q > 0.
std::string fixed_sqrt(const exact_moments::integer& p, const exact_moments::integer& q, unsigned digits);

}  // namespace stddev
