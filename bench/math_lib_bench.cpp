// The real-real paths of sum, sub, div, power(x, 2) and root(2, x) against
// the plain double operation they stand for. Each benchmark walks an array
// of varied operands so that no result can be folded at compile time; the
// plain versions walk the same arrays, so the difference is the library's.
#include "random_power_operands.hpp"

#include <math_lib/math_lib.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace ml = math_lib;

namespace {

constexpr std::size_t count = 1024;  // a power of two: the index wraps by a mask

struct Operands {
    std::vector<double> x, y;
    std::vector<ml::Number> nx, ny;
};

const Operands& operands() {
    static const Operands ops = [] {
        Operands o;
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> dist(0.5, 1000.0);
        for (std::size_t i = 0; i < count; ++i) {
            o.x.push_back(dist(rng));
            o.y.push_back(dist(rng));
            o.nx.emplace_back(o.x.back());
            o.ny.emplace_back(o.y.back());
        }
        return o;
    }();
    return ops;
}

template <class Op>
void plain(benchmark::State& state, Op op) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        double r = op(o.x[i], o.y[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (count - 1);
    }
}

template <class Op>
void library(benchmark::State& state, Op op) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        auto r = op(o.nx[i], o.ny[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (count - 1);
    }
}

const ml::Number int_two = 2;
const ml::Number real_two = 2.0;

void plain_add(benchmark::State& s) {
    plain(s, [](double a, double b) { return a + b; });
}
void ml_sum(benchmark::State& s) {
    library(s, [](const ml::Number& a, const ml::Number& b) { return ml::sum(a, b); });
}
void plain_sub(benchmark::State& s) {
    plain(s, [](double a, double b) { return a - b; });
}
void ml_sub(benchmark::State& s) {
    library(s, [](const ml::Number& a, const ml::Number& b) { return ml::sub(a, b); });
}
void plain_div(benchmark::State& s) {
    plain(s, [](double a, double b) { return a / b; });
}
void ml_div(benchmark::State& s) {
    library(s, [](const ml::Number& a, const ml::Number& b) { return ml::div(a, b); });
}
void plain_square(benchmark::State& s) {
    plain(s, [](double a, double) { return a * a; });
}
void ml_power_int_2(benchmark::State& s) {
    library(s, [](const ml::Number& a, const ml::Number&) { return ml::power(a, int_two); });
}
void ml_power_real_2(benchmark::State& s) {
    library(s, [](const ml::Number& a, const ml::Number&) { return ml::power(a, real_two); });
}
void plain_sqrt(benchmark::State& s) {
    plain(s, [](double a, double) { return std::sqrt(a); });
}
void ml_root_int_2(benchmark::State& s) {
    library(s, [](const ml::Number&, const ml::Number& b) { return ml::root(int_two, b); });
}
void ml_root_real_2(benchmark::State& s) {
    library(s, [](const ml::Number&, const ml::Number& b) { return ml::root(real_two, b); });
}
// The general real power, outside the fast path, for scale.
void plain_pow(benchmark::State& s) {
    plain(s, [](double a, double b) { return std::pow(a, b / 1000.0); });
}
void ml_power_real(benchmark::State& s) {
    library(s, [](const ml::Number& a, const ml::Number& b) { return ml::power(a, ml::Number(b.real() / 1000.0)); });
}

// The correctly rounded real power against the C library's pow, on random
// operands (random_power_operands.hpp).
void plain_pow_random(benchmark::State& s) {
    const random_power_operands& p = power_operands();
    std::size_t i = 0;
    for (auto _ : s) {
        double r = std::pow(p.x[i], p.y[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (count - 1);
    }
}

void ml_power_random(benchmark::State& s) {
    const random_power_operands& p = power_operands();
    std::size_t i = 0;
    for (auto _ : s) {
        ml::real r = ml::power(ml::real{p.x[i]}, p.ny[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (count - 1);
    }
}

}  // namespace

BENCHMARK(plain_add);
BENCHMARK(ml_sum);
BENCHMARK(plain_sub);
BENCHMARK(ml_sub);
BENCHMARK(plain_div);
BENCHMARK(ml_div);
BENCHMARK(plain_square);
BENCHMARK(ml_power_int_2);
BENCHMARK(ml_power_real_2);
BENCHMARK(plain_sqrt);
BENCHMARK(ml_root_int_2);
BENCHMARK(ml_root_real_2);
BENCHMARK(plain_pow);
BENCHMARK(ml_power_real);
BENCHMARK(plain_pow_random);
BENCHMARK(ml_power_random);

// Decimal text of big integers: factorials from about 20,000 digits up to
// the largest the library allows (254016!, 1.26 million digits).
namespace {
void ml_to_string_factorial(benchmark::State& s) {
    const ml::Number n = ml::factorial(ml::Number(s.range(0)));
    std::size_t digits = 0;
    for (auto _ : s) {
        std::string text = ml::to_string(n);
        digits = text.size();
        benchmark::DoNotOptimize(text);
    }
    s.counters["digits"] = static_cast<double>(digits);
}
}  // namespace

BENCHMARK(ml_to_string_factorial)->Arg(5000)->Arg(25000)->Arg(100000)->Arg(254016)->Unit(benchmark::kMillisecond);
