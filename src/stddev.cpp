// The computation: the sample standard deviation, every step through math_lib.
#include "stddev.hpp"

#include "text_format.hpp"

#include <variant>

namespace stddev {

// The running sums are reals by the library's kind rules (a real plus a
// real is a real), so they are kept as doubles between the calls: a Number
// carried round the loop would pass through memory at every step.
ml::Number add(const value_chunks& data) {
    double total = 0.0;
    data.for_each([&total](values chunk) {
        double t = total;
        for (double v : chunk) t = ml::sum(t, v).real();
        total = t;
    });
    return total;
}

ml::Number avg(const ml::Number& total, const ml::Number& n) { return ml::div(total, n); }

ml::Number sum_sq_diff(const value_chunks& data, const ml::Number& avg) {
    const ml::Number two = 2;
    double sum = 0.0;
    data.for_each([&sum, &avg, &two](values chunk) {
        double s = sum;
        for (double v : chunk) s = ml::sum(s, ml::power(ml::sub(v, avg), two)).real();
        sum = s;
    });
    return sum;
}

std::string stddev(const value_chunks& data, const ml::Number& n) {
    const ml::Number total = add(data);
    const ml::Number mean = avg(total, n);
    const ml::Number squares = sum_sq_diff(data, mean);
    const ml::Number divisor = ml::sub(n, 1);
    const ml::Number variance = ml::div(squares, divisor);
    // A variance is never negative, so root gives a number here.
    const ml::root_result deviation = ml::root(2, variance);
    return text::fixed6(std::get<ml::Number>(deviation).real());
}

}  // namespace stddev
