// The computation: the sample standard deviation, every step through math_lib.
#include "stddev.hpp"

#include "text_format.hpp"

#include <variant>

namespace stddev {

// The values are reals, and so are the running sums by the library's kind
// rules (a real plus a real is a real), so the loops call the library's
// forms for ml::real: a Number carried round a loop would pass through
// memory at every step.
ml::Number add(const value_chunks& data) {
    double total = 0.0;
    data.for_each([&total](values chunk) {
        double t = total;
        for (double v : chunk) t = ml::sum(ml::real{t}, ml::real{v}).value;
        total = t;
    });
    return total;
}

ml::Number avg(const ml::Number& total, const ml::Number& n) { return ml::div(total, n); }

ml::Number sum_sq_diff(const value_chunks& data, const ml::Number& avg) {
    const ml::real mean{avg.real()};
    double sum = 0.0;
    data.for_each([&sum, mean](values chunk) {
        double s = sum;
        for (double v : chunk) s = ml::sum(ml::real{s}, ml::power(ml::sub(ml::real{v}, mean), 2)).value;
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
