// The computation of the sample standard deviation, every step through
// math_lib.
#pragma once

#include "compute/value_chunks.hpp"

#include <math_lib/math_lib.hpp>

#include <string>

namespace stddev {

namespace ml = math_lib;

// What a computation whose result is a standard deviation (the default,
// --exact) prints for fewer than two values, where stddev and
// exact_stddev would divide by zero.
inline constexpr const char* too_few_message = "At least 2 numbers are required to calculate the standard deviation.";

// The total of `data`: starting at 0.0, ml::sum of the total and each value
// in list order. 0.0 for an empty list.
ml::Number add(const value_chunks& data);

// The mean: ml::div of `total` and the count `n`.
// Throws ml::division_by_zero when n is 0.
ml::Number avg(const ml::Number& total, const ml::Number& n);

// Starting at 0.0, for each value in list order, ml::sum of the sum and
// ml::power of (ml::sub of the value and `avg`) and the integer 2. `avg`
// is a real, as avg gives one for the real total of add.
// Throws ml::overflow when a squared deviation lies beyond the doubles.
ml::Number sum_sq_diff(const value_chunks& data, const ml::Number& avg);

// The sample standard deviation of `data` (divisor n - 1) by the two-pass
// method, as fixed-point text with six decimals: 4n + 4 library calls, each
// one IEEE double operation, in a fixed order. `n` is the integer count.
// Throws ml::division_by_zero for n below 2, ml::overflow as sum_sq_diff.
std::string stddev(const value_chunks& data, const ml::Number& n);

// The same computation, giving the deviation as a real before its text.
double stddev_real(const value_chunks& data, const ml::Number& n);

// What the accuracy check (accuracy_check.hpp) needs to know of one run of
// the computation, gathered beside its second pass by plain double
// operations that leave the library's calls and their results untouched.
struct two_pass_trace {
    double mean = 0.0;        // the mean the second pass subtracted
    double squares = 0.0;     // the sum of squares it gave
    double rounding = 0.0;    // the rounding errors of its additions, summed
    double deviations = 0.0;  // its deviations (value minus mean), summed

    // One step of the second pass: `deviation` squared to `square` took
    // the sum of squares from `before` to `after`. The error term of
    // Dekker's Fast2Sum, exact when before >= square (two values >= 0);
    // accuracy_check.cpp bounds the other steps.
    void step(double deviation, double square, double before, double after) {
        rounding += (before - after) + square;
        deviations += deviation;
    }
};

// stddev_real, filling `trace`; the same result to the bit.
double stddev_real(const value_chunks& data, const ml::Number& n, two_pass_trace& trace);

}  // namespace stddev
