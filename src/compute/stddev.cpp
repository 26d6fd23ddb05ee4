// The computation: the sample standard deviation, every step through math_lib.
#include "compute/stddev.hpp"

#include "text/text_format.hpp"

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

namespace {

// What stddev_real without a trace gathers beside the second pass: nothing.
struct no_trace {
    double mean = 0.0, squares = 0.0;
    void step(double, double, double, double) {}
};

// sum_sq_diff's loop, calling trace.step for each value and leaving the
// mean and the sum in the trace. The trace is copied into the loop and
// back, so that its sums stay in registers.
template <class Trace>
ml::Number squares_of_deviations(const value_chunks& data, const ml::Number& avg, Trace& trace) {
    const ml::real mean{avg.real()};
    double sum = 0.0;
    data.for_each([&sum, &trace, mean](values chunk) {
        double s = sum;
        Trace t = trace;
        for (double v : chunk) {
            const ml::real deviation = ml::sub(ml::real{v}, mean);
            const ml::real square = ml::power(deviation, 2);
            const double next = ml::sum(ml::real{s}, square).value;
            t.step(deviation.value, square.value, s, next);
            s = next;
        }
        sum = s;
        trace = t;
    });
    trace.mean = mean.value;
    trace.squares = sum;
    return sum;
}

template <class Trace>
double two_pass(const value_chunks& data, const ml::Number& n, Trace& trace) {
    const ml::Number total = add(data);
    const ml::Number mean = avg(total, n);
    const ml::Number squares = squares_of_deviations(data, mean, trace);
    const ml::Number divisor = ml::sub(n, 1);
    const ml::Number variance = ml::div(squares, divisor);
    // A variance is never negative, so root gives a number here.
    const ml::root_result deviation = ml::root(2, variance);
    return std::get<ml::Number>(deviation).real();
}

}  // namespace

ml::Number sum_sq_diff(const value_chunks& data, const ml::Number& avg) {
    no_trace trace;
    return squares_of_deviations(data, avg, trace);
}

double stddev_real(const value_chunks& data, const ml::Number& n) {
    no_trace trace;
    return two_pass(data, n, trace);
}

double stddev_real(const value_chunks& data, const ml::Number& n, two_pass_trace& trace) {
    trace = two_pass_trace{};
    return two_pass(data, n, trace);
}

std::string stddev(const value_chunks& data, const ml::Number& n) { return text::fixed6(stddev_real(data, n)); }

}  // namespace stddev
