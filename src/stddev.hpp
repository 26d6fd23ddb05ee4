// The standard deviation program: the computation through math_lib, and the
// driver that reads numbers from standard input.
#pragma once

#include "math_lib.hpp"

#include <span>
#include <string>

namespace stddev {

namespace ml = math_lib;

// The list of values: reals, held as doubles so a value costs 8 bytes.
using values = std::span<const double>;

// The too-few message, printed when a list has fewer than two values.
inline constexpr const char* too_few_message =
    "At least 2 numbers are required to calculate the standard deviation.";

// The total of `data`: starting at 0.0, ml::sum of the total and each value
// in list order. 0.0 for an empty list.
ml::Number add(values data);

// The mean: ml::div of `total` and the count `n`.
// Throws ml::division_by_zero when n is 0.
ml::Number avg(const ml::Number& total, const ml::Number& n);

// Starting at 0.0, for each value in list order, ml::sum of the sum and
// ml::power of (ml::sub of the value and `avg`) and the integer 2.
// Throws ml::overflow when a squared deviation lies beyond the doubles.
ml::Number sum_sq_diff(values data, const ml::Number& avg);

// The sample standard deviation of `data` (divisor n - 1) by the two-pass
// method, as fixed-point text with six decimals: 4n + 4 library calls, each
// one IEEE double operation, in a fixed order. `n` is the integer count.
// Throws ml::division_by_zero for n below 2, ml::overflow as sum_sq_diff.
std::string stddev(values data, const ml::Number& n);

// The program's driver. When standard input is a terminal, prompts "> "
// and prints one result per line until "exit"; otherwise pools every number
// of the whole input and prints one result. Throws io_error when reading or
// writing fails, and in batch mode the library's errors.
void main();

}  // namespace stddev
