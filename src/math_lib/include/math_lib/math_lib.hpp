// math_lib: a small library of stateless arithmetic operations on `Number`,
// a value that is either an exact integer of unbounded width or an IEEE 754
// double.
//
// Kinds of results:
//   sum, sub, mul   integer op integer -> exact integer; otherwise the integer
//                   operand is converted to the nearest double and the IEEE
//                   result is given (an overflow gives an infinity).
//   div             always a real: the exact quotient rounded to nearest.
//   power           integer base, integer exponent >= 0 -> exact integer;
//                   anything else -> real (C99 pow rules, except that finite
//                   operands whose result is out of range throw `overflow`).
//   root            always a real, or the marker "ERR".
//
// Integers are bounded by `max_integer_bits`; an operation whose integer
// result would exceed it throws `overflow` before doing the work. Converting
// an integer beyond the range of doubles to a real throws `overflow` too.
//
// Every operation is a pure function: no state, safe from any thread.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace math_lib {

using integer = boost::multiprecision::cpp_int;

// The largest magnitude of an integer result, in bits (about 1.26 million
// decimal digits). Past it the integer operations throw `overflow`.
inline constexpr std::uint64_t max_integer_bits = std::uint64_t{1} << 22;

// An integer or a real. Holding a real never allocates.
class Number {
public:
    Number() : value_(0.0) {}
    Number(double d) : value_(d) {}
    Number(integer i) : value_(std::move(i)) {}
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Number(I i) : value_(integer(i)) {}

    bool is_integer() const { return value_.index() == 1; }
    bool is_real() const { return value_.index() == 0; }
    // Preconditions: is_real() / is_integer() respectively.
    double real() const { return *std::get_if<double>(&value_); }
    const integer& int_value() const { return *std::get_if<integer>(&value_); }

    // Same kind and same value; reals compare by bits, so NaN == NaN and
    // 0.0 != -0.0 here. Meant for tests and exact checks, not arithmetic.
    friend bool operator==(const Number& a, const Number& b);

private:
    std::variant<double, integer> value_;
};

// The marker that `root` gives for its domain failures. Its text is "ERR".
struct root_marker {
    static constexpr const char* text = "ERR";
    friend bool operator==(root_marker, root_marker) { return true; }
};

// The result of `root`: a real Number or the marker, never confused.
using root_result = std::variant<Number, root_marker>;

// ---- Errors ---------------------------------------------------------------

// Base of every failure the library throws; what() is the message.
class error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// "Division by zero." / "0 cannot be raised to a negative power."
class division_by_zero : public error {
public:
    using error::error;
};
// "Negative base cannot be raised to a fractional power." /
// "Factorial is not defined for negative numbers."
class invalid_value : public error {
public:
    using error::error;
};
// "Factorial is only defined for integers."
class invalid_type : public error {
public:
    using error::error;
};
// "Numerical result out of range"
class overflow : public error {
public:
    using error::error;
};

// ---- Operations -----------------------------------------------------------

namespace detail {
// The general cases of the operations whose real-real cases are inline below.
Number sum_slow(const Number& a, const Number& b);
Number sub_slow(const Number& a, const Number& b);
Number div_slow(const Number& a, const Number& b);
Number power_slow(const Number& base, const Number& exponent);
root_result root_slow(const Number& root_exponent, const Number& base);
// power_slow for a real base, whose result is always a real.
double real_power_slow(double base, const Number& exponent);
double real_power_reals(double base, double exponent);
double real_power_slow(double base, long long exponent);
double real_power_slow(double base, unsigned long long exponent);

// True for the integer 2 and the real 2.0; cheap, never allocates. The
// integer's test is out of line: inlined into callers, GCC takes Boost's
// small-integer storage for uninitialized.
bool is_integer_two(const integer& i);
inline bool is_two(const Number& n) { return n.is_real() ? n.real() == 2.0 : is_integer_two(n.int_value()); }
}  // namespace detail

// A Number known to be a real when the caller is compiled. sum, sub and
// power take and give it too: the same operations, results and failures as
// with real Numbers, so a loop over reals keeps its values in registers with
// no Number built on the way. Only a caller that names it gets these forms;
// plain doubles convert to Number as always.
struct real {
    double value;
    operator Number() const { return value; }
};

// The real-real cases are inline so that the hot loop of a caller costs
// about as much as the plain double operation and never allocates.

// a + b. Throws overflow: an integer result beyond max_integer_bits, or an
// integer operand beyond the range of doubles when the other is a real.
inline real sum(real a, real b) { return {a.value + b.value}; }
inline Number sum(const Number& a, const Number& b) {
    if (a.is_real() && b.is_real()) return sum(real{a.real()}, real{b.real()}).value;
    return detail::sum_slow(a, b);
}
// a - b. Failures as sum.
inline real sub(real a, real b) { return {a.value - b.value}; }
inline Number sub(const Number& a, const Number& b) {
    if (a.is_real() && b.is_real()) return sub(real{a.real()}, real{b.real()}).value;
    return detail::sub_slow(a, b);
}
// a * b. Failures as sum.
Number mul(const Number& a, const Number& b);
// a / b as a real, correctly rounded also for two integers (a quotient too
// small for a double gives a zero of the quotient's sign, with no failure).
// Throws division_by_zero when b is 0, 0.0 or -0.0; overflow when the
// quotient of two integers or a converted operand lies beyond the range of
// doubles. Two reals give the IEEE quotient: an infinity when it overflows.
inline Number div(const Number& a, const Number& b) {
    if (a.is_real() && b.is_real() && b.real() != 0.0) return a.real() / b.real();
    return detail::div_slow(a, b);
}
// |a|, of the same kind as a.
Number abs_v(const Number& a);
// base ** exponent. Throws, tested in this order: division_by_zero when base
// is zero and exponent below zero; invalid_value when base is below zero and
// exponent is not integral (fractions, infinities and NaN); overflow when
// finite operands give a real beyond the range of doubles, or an integer
// result beyond max_integer_bits.
// An integer base with a negative integer exponent gives the correctly
// rounded real 1 / base**|exponent| (zero of the right sign on underflow).
// A real exponent of exactly 2.0 squares (x * x), one of exactly 0.5 takes
// the IEEE square root where that agrees with pow; both are correctly
// rounded, so those results do not depend on the platform's pow.
inline real power(real base, const Number& exponent) {
    const double x = base.value;
    if (detail::is_two(exponent)) [[likely]] {
        const double r = x * x;
        // An infinite square of a finite base is an overflow: the slow path
        // throws it.
        if (std::isfinite(r) || !std::isfinite(x)) [[likely]]
            return {r};
    }
    if (exponent.is_real()) return {detail::real_power_reals(x, exponent.real())};
    return {detail::real_power_slow(x, exponent)};
}
// An exponent given as a C++ integer is that integer: with the integer 2
// known when the caller is compiled, a square costs one multiplication.
template <std::integral I>
requires(!std::is_same_v<I, bool>) inline real power(real base, I exponent) {
    const double x = base.value;
    if (exponent == 2) [[likely]] {
        const double r = x * x;
        if (std::isfinite(r) || !std::isfinite(x)) [[likely]]
            return {r};
    }
    // No Number is built here: a loop that inlines this keeps its sums in
    // registers only when the slow path is a plain call.
    if constexpr (sizeof(I) <= sizeof(long long) && std::is_signed_v<I>) {
        return {detail::real_power_slow(x, static_cast<long long>(exponent))};
    } else if constexpr (sizeof(I) <= sizeof(long long)) {
        return {detail::real_power_slow(x, static_cast<unsigned long long>(exponent))};
    } else {
        return {detail::real_power_slow(x, Number(exponent))};
    }
}
inline Number power(const Number& base, const Number& exponent) {
    if (base.is_real()) return power(real{base.real()}, exponent).value;
    return detail::power_slow(base, exponent);
}
// The root_exponent-th root of base as a real: base ** (1 / root_exponent),
// the reciprocal being the real quotient of div, and the odd root of a
// negative base the negated root of its magnitude.
// Gives root_marker for root_exponent 0, a negative base with an even
// root_exponent, and base 0 with a negative root_exponent (tested in that
// order). Throws overflow for a result beyond the range of doubles, or an
// integer operand beyond it.
inline root_result root(const Number& root_exponent, const Number& base) {
    if (base.is_real() && !std::signbit(base.real()) && detail::is_two(root_exponent))
        return Number(std::sqrt(base.real()));
    return detail::root_slow(root_exponent, base);
}
// a! as an exact integer. Throws invalid_value when a is below zero, then
// invalid_type when a is not an integer, overflow past max_integer_bits.
Number factorial(const Number& a);

// The nearest double to an integer, ties to even.
// Throws overflow when the integer lies beyond the range of doubles.
double to_real(const integer& i);

// Text of a number for people: an integer in decimal, a real in shortest
// round-trip form. Text of a root result: the number's, or "ERR".
std::string to_string(const Number& n);
std::string to_string(const root_result& r);

}  // namespace math_lib
