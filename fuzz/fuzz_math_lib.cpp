// math_lib on random Number pairs of both kinds, for every operation.
//
// Input layout: one byte chooses the operation, then two Numbers, each a
// kind byte and its payload (see read_number); bytes past the end read as 0.
//
// For each call: the outcome (a result, root's marker, or one of the four
// errors with its message) must be the one the rules give; a real result
// must have the expected bits (NaN matching NaN); an integer result must be
// exact, checked by a second, different computation; an integer quotient
// must lie within half an ulp of the exact rational, ties to even. Any
// other exception is a fault. Cases whose exact check would take long (huge
// powers and factorials that fit) are skipped rather than run.
#include <math_lib/math_lib.hpp>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <typeinfo>
#include <variant>

namespace {

namespace ml = math_lib;
namespace mp = boost::multiprecision;
using ml::integer;
using ml::Number;

// ---- input ------------------------------------------------------------------

struct reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{byte()} << (8 * i);
        return v;
    }
    unsigned u16() { return byte() | static_cast<unsigned>(byte()) << 8; }
};

// clang-format off
const double special_reals[] = {
    0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 0.5, -0.5, 3.0, -3.0, 1.5, -2.5, 10.0, 400.0, -400.0,
    std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
    std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),   // largest subnormal
    -std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),
    std::numeric_limits<double>::min(), -std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::signaling_NaN(),
    std::numeric_limits<double>::epsilon(), 1.0 + std::numeric_limits<double>::epsilon(),
    1.0 - std::numeric_limits<double>::epsilon() / 2,
    9007199254740992.0, 9007199254740994.0, -9007199254740991.0,  // 2^53 and around
    9223372036854775808.0, 18446744073709551616.0,                       // 2^63, 2^64
    1e300, -1e300, 1e-300, 1e200, 1e-200, 0x1p1023, 0x1p-1022, 0x1p-1074 * 3,
    1.0 / 3.0, 0.1, 1e16, 1e22, 1e23,
};
// clang-format on
constexpr std::size_t special_count = sizeof special_reals / sizeof special_reals[0];

constexpr std::uint64_t max_bits = ml::max_integer_bits;

// Kinds: 0 int64, 1 int8, 2 big integer of up to 4160 bits, 3 +-(2^k + d)
// for k < 1100 or k at the integer bound or half of it, 4 double from raw
// bits, 5 special double, 6 integral real, 7 double from a random
// significand and an exponent near the ends.
Number read_number(reader& r) {
    switch (r.byte() % 8) {
    case 0: return Number(static_cast<std::int64_t>(r.u64()));
    case 1: return Number(static_cast<std::int8_t>(r.byte()));
    case 2: {
        const std::uint8_t sign = r.byte();
        const std::size_t len = 1 + r.u16() % 520;
        integer m = 0;
        for (std::size_t i = 0; i < len; ++i) m = (m << 8) | r.byte();
        return Number(sign & 1 ? integer(-m) : m);
    }
    case 3: {
        const std::uint8_t sign = r.byte();
        const unsigned u = r.u16();
        unsigned k = u % 1100;
        // One in four near the bound: such operands take half a megabyte.
        if ((sign & 0x0A) == 0x02)
            k = static_cast<unsigned>(sign & 4 ? max_bits - 3 + u % 5 : max_bits / 2 - 1 + u % 3);
        const auto d = static_cast<std::int8_t>(r.byte());
        integer v = (integer(1) << k) + d;
        return Number(sign & 1 ? integer(-v) : v);
    }
    case 4: return Number(std::bit_cast<double>(r.u64()));
    case 5: return Number(special_reals[r.byte() % special_count]);
    case 6: {
        const std::uint8_t how = r.byte();
        if (how & 1) return Number(static_cast<double>(static_cast<std::int16_t>(r.u16())));
        const double x = std::ldexp(static_cast<double>(r.byte() + 1), static_cast<int>(r.u16() % 1030));
        return Number(how & 2 ? -x : x);
    }
    default: {
        const std::uint64_t bits = r.u64();
        static const std::uint64_t exponents[] = {0, 1, 2, 0x3FE, 0x3FF, 0x400, 0x433, 0x434, 0x7FD, 0x7FE, 0x7FF};
        const std::uint64_t e = exponents[(bits >> 52) % (sizeof exponents / sizeof exponents[0])];
        return Number(std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFF) | (e << 52)));
    }
    }
}

// ---- outcomes ---------------------------------------------------------------

enum class kind { value, marker, overflow, division_by_zero, invalid_value, invalid_type };

const char* kind_name(kind k) {
    switch (k) {
    case kind::value: return "a value";
    case kind::marker: return "the marker ERR";
    case kind::overflow: return "overflow";
    case kind::division_by_zero: return "division_by_zero";
    case kind::invalid_value: return "invalid_value";
    case kind::invalid_type: return "invalid_type";
    }
    return "?";
}

struct outcome {
    kind k = kind::value;
    Number value;
    std::string message;
};

std::size_t bits(const integer& i) { return i.is_zero() ? 0 : mp::msb(mp::abs(i)) + 1; }

const char* op_name = "";
std::string args_text;

std::string text(const Number& n) {
    if (n.is_integer()) {
        if (bits(n.int_value()) > 200) return "integer of " + std::to_string(bits(n.int_value())) + " bits";
        return n.int_value().str();
    }
    char buf[80];
    std::snprintf(buf, sizeof buf, "%a (0x%016llx)", n.real(),
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(n.real())));
    return buf;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s(%s): %s\n", op_name, args_text.c_str(), what.c_str());
    std::abort();
}

template <class F>
outcome run(F&& f) {
    outcome o;
    try {
        auto r = f();
        if constexpr (std::is_same_v<decltype(r), ml::root_result>) {
            if (std::holds_alternative<ml::root_marker>(r))
                o.k = kind::marker;
            else
                o.value = std::get<Number>(r);
        } else {
            o.value = r;
        }
    } catch (const ml::overflow& e) {
        o = {kind::overflow, {}, e.what()};
    } catch (const ml::division_by_zero& e) {
        o = {kind::division_by_zero, {}, e.what()};
    } catch (const ml::invalid_value& e) {
        o = {kind::invalid_value, {}, e.what()};
    } catch (const ml::invalid_type& e) {
        o = {kind::invalid_type, {}, e.what()};
    } catch (const std::exception& e) {
        fail(std::string("unexpected exception ") + typeid(e).name() + ": " + e.what());
    }
    return o;
}

void expect_failure(const outcome& got, kind k, const char* message) {
    if (got.k != k) fail(std::string("gives ") + kind_name(got.k) + ", expected " + kind_name(k));
    if (got.message != message) fail("message \"" + got.message + "\", expected \"" + message + "\"");
}

void expect_overflow(const outcome& got) { expect_failure(got, kind::overflow, "Numerical result out of range"); }

bool same_bits(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void expect_real(const outcome& got, double want) {
    if (got.k != kind::value)
        fail(std::string("gives ") + kind_name(got.k) + " \"" + got.message + "\", expected the real " +
             text(Number(want)));
    if (!got.value.is_real()) fail("gives the integer " + text(got.value) + ", expected a real");
    if (!same_bits(got.value.real(), want)) fail("gives " + text(got.value) + ", expected " + text(Number(want)));
}

const integer& expect_integer(const outcome& got) {
    if (got.k != kind::value)
        fail(std::string("gives ") + kind_name(got.k) + " \"" + got.message + "\", expected an integer");
    if (!got.value.is_integer()) fail("gives the real " + text(got.value) + ", expected an integer");
    return got.value.int_value();
}

void expect_integer(const outcome& got, const integer& want) {
    if (expect_integer(got) != want) fail("gives " + text(got.value) + ", expected " + text(Number(want)));
}

// ---- independent helpers -------------------------------------------------------

// The nearest double by way of the decimal text and strtod; nothing when it
// rounds beyond the largest double.
std::optional<double> to_real(const integer& i) {
    if (bits(i) > 1100) return std::nullopt;  // at least 2^1099
    const std::string s = i.str();
    const double v = std::strtod(s.c_str(), nullptr);
    if (std::isinf(v)) return std::nullopt;
    return v;
}

// Number to real as the operations must convert it.
std::optional<double> as_real(const Number& n) {
    return n.is_real() ? std::optional<double>(n.real()) : to_real(n.int_value());
}

// The tests against zero: an integer by Boost's own comparisons (its
// texts would take long for the largest ones); a double from its IEEE
// fields, not from the floating comparisons and rounding functions the
// library uses.
struct ieee_fields {
    bool sign;
    unsigned exponent;       // biased, 0 to 0x7FF
    std::uint64_t fraction;  // 52 bits
    // The significand as an integer, the hidden bit included when normal;
    // the value is significand * 2^(scale) for finite doubles.
    std::uint64_t significand() const { return exponent == 0 ? fraction : fraction | std::uint64_t{1} << 52; }
    int scale() const { return (exponent == 0 ? 1 : static_cast<int>(exponent)) - 1075; }
    bool is_nan() const { return exponent == 0x7FF && fraction != 0; }
    bool is_signaling_nan() const { return is_nan() && (fraction >> 51) == 0; }
    bool is_inf() const { return exponent == 0x7FF && fraction == 0; }
    bool is_zero() const { return exponent == 0 && fraction == 0; }
};

ieee_fields fields(double x) {
    const auto b = std::bit_cast<std::uint64_t>(x);
    return {(b >> 63) != 0, static_cast<unsigned>(b >> 52) & 0x7FF, b & ((std::uint64_t{1} << 52) - 1)};
}

bool is_zero(const Number& n) { return n.is_real() ? fields(n.real()).is_zero() : n.int_value() == 0; }
bool is_negative(const Number& n) {
    if (n.is_integer()) return n.int_value() < 0;
    const ieee_fields f = fields(n.real());
    return f.sign && !f.is_nan() && !f.is_zero();
}
// A finite double is integral when every bit of its significand below the
// units place is zero.
bool is_integral(double x) {
    const ieee_fields f = fields(x);
    if (f.exponent == 0x7FF) return false;
    if (f.is_zero() || f.scale() >= 0) return true;
    const int below = -f.scale();  // significand bits below the units place
    return below < 64 && (f.significand() & ((std::uint64_t{1} << below) - 1)) == 0;
}
bool is_integral(const Number& n) { return n.is_integer() || is_integral(n.real()); }
// The units bit of an integral double (zero from 2^53 on).
bool units_bit(double x) {
    const ieee_fields f = fields(x);
    if (f.is_zero() || f.scale() > 0) return false;
    return (f.significand() >> -f.scale()) & 1;
}
bool is_even(const Number& n) {
    if (n.is_integer()) return !mp::bit_test(mp::abs(n.int_value()), 0);
    return is_integral(n.real()) && !units_bit(n.real());
}
bool is_odd_integer(double x) { return is_integral(x) && units_bit(x); }

// Compares |a| / |b| with m * 2^e exactly: -1, 0 or 1.
int compare(const integer& a, const integer& b, const integer& m, std::int64_t e) {
    integer lhs = mp::abs(a), rhs = mp::abs(b) * m;
    if (e >= 0)
        rhs <<= static_cast<unsigned>(e);
    else
        lhs <<= static_cast<unsigned>(-e);
    return lhs < rhs ? -1 : lhs > rhs ? 1 : 0;
}

// Whether q is the correctly rounded quotient a / b (b != 0): within half
// an ulp, an exact tie only at an even significand, the sign of a zero the
// sign of the quotient. An overflow outcome is right exactly when the
// quotient rounds past the largest double.
void check_quotient(const outcome& got, const integer& a, const integer& b) {
    // Ties at 2^1024 - 2^970 go to the even 2^1024: an overflow.
    const bool overflows = compare(a, b, (integer(1) << 54) - 1, 970) >= 0;
    if (overflows) return expect_overflow(got);
    if (got.k != kind::value || !got.value.is_real())
        fail(std::string("gives ") + kind_name(got.k) + " " + got.message + ", expected a real quotient");
    const double q = got.value.real();
    if (!std::isfinite(q)) fail("gives " + text(got.value) + " for an integer quotient");
    const bool negative = (a < 0) != (b < 0);
    if (std::signbit(q) != negative) fail("gives " + text(got.value) + " of the wrong sign");
    if (q == 0.0) {
        if (compare(a, b, 1, -1075) > 0) fail("gives zero for a quotient above half the least subnormal");
        return;
    }
    int e2 = 0;
    const double frac = std::frexp(std::fabs(q), &e2);  // |q| = frac * 2^e2, frac in [0.5, 1)
    std::int64_t e = e2 - 53;
    integer m(static_cast<std::uint64_t>(std::ldexp(frac, 53)));
    if (e < -1074) {  // subnormal: the significand at the fixed place 2^-1074
        m >>= static_cast<unsigned>(-1074 - e);
        e = -1074;
    }
    const bool even = !mp::bit_test(m, 0);
    // Above: (m + 1/2) * 2^e.
    const int up = compare(a, b, 2 * m + 1, e - 1);
    if (up > 0 || (up == 0 && !even)) fail("gives " + text(got.value) + ", more than half an ulp below the quotient");
    // Below: the gap halves under a power of two in the normal range.
    const bool narrow = m == (integer(1) << 52) && e > -1074;
    const int down = narrow ? compare(a, b, 4 * m - 1, e - 2) : compare(a, b, 2 * m - 1, e - 1);
    if (down < 0 || (down == 0 && !even))
        fail("gives " + text(got.value) + ", more than half an ulp above the quotient");
}

integer power_by_multiplication(const integer& base, std::uint64_t e) {
    integer r = 1;
    for (std::uint64_t i = 0; i < e; ++i) r *= base;
    return r;
}

// base^e by squaring from the top bit, for exponents too large to multiply
// one by one.
integer power_by_squaring(const integer& base, std::uint64_t e) {
    integer r = 1;
    for (int bit = 63; bit >= 0; --bit) {
        r *= r;
        if ((e >> bit) & 1u) r *= base;
    }
    return r;
}

// Compares a * 2^ea with b * 2^eb exactly (a, b >= 0): -1, 0 or 1.
int compare_scaled(integer a, std::int64_t ea, integer b, std::int64_t eb) {
    if (ea > eb)
        a <<= static_cast<unsigned>(ea - eb);
    else
        b <<= static_cast<unsigned>(eb - ea);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Whether q is the correctly rounded square root of x > 0 (finite): the
// exact root lies strictly between q's neighbouring midpoints, which, as
// the root of a double is never a midpoint, is (m - 1/2)^2 < x < (m + 1/2)^2
// on q = m * 2^e, the lower gap halved at a power of two.
void check_square_root(const outcome& got, double x) {
    if (got.k != kind::value || !got.value.is_real())
        fail(std::string("gives ") + kind_name(got.k) + ", expected a square root");
    const double q = got.value.real();
    const ieee_fields f = fields(q);
    if (f.sign || f.exponent == 0 || f.exponent == 0x7FF) fail("gives " + text(got.value) + " for a square root");
    const integer m = f.significand();
    const std::int64_t e = f.scale();
    const ieee_fields fx = fields(x);
    const integer mx = fx.significand();
    const bool narrow = f.fraction == 0;
    const integer lo = narrow ? integer(4 * m - 1) : integer(2 * m - 1);
    const std::int64_t lo_scale = narrow ? e - 2 : e - 1;
    if (compare_scaled(lo * lo, 2 * lo_scale, mx, fx.scale()) >= 0)
        fail("gives " + text(got.value) + ", above the correctly rounded square root");
    const integer hi = 2 * m + 1;
    if (compare_scaled(hi * hi, 2 * (e - 1), mx, fx.scale()) <= 0)
        fail("gives " + text(got.value) + ", below the correctly rounded square root");
}

// Distance of two doubles of one sign in units in the last place.
std::uint64_t ulps_apart(double a, double b) {
    const auto ia = std::bit_cast<std::uint64_t>(std::fabs(a)), ib = std::bit_cast<std::uint64_t>(std::fabs(b));
    return ia > ib ? ia - ib : ib - ia;
}

// The outcome of x ** y on reals: the special values of IEEE / C99 pow
// from its table, squares and square roots correctly rounded, checked in
// exact integer arithmetic, and anything else within one ulp of a 50-digit
// power. An infinite result of finite operands must be an overflow, when
// `overflow_possible`. With `negated`, the expected result is negated (the
// odd root of a negative base).
void expect_power(const outcome& got, double x, double y, bool negated, bool overflow_possible) {
    const ieee_fields fx = fields(x), fy = fields(y);
    const double inf = std::numeric_limits<double>::infinity();
    auto expect = [&](double r) {
        if (fields(r).is_inf() && overflow_possible && !fx.is_inf()) return expect_overflow(got);
        expect_real(got, negated ? -r : r);
    };
    const bool odd = is_odd_integer(y);
    // A signaling NaN gives a NaN even where a quiet one would give 1.
    if (fx.is_signaling_nan() || fy.is_signaling_nan()) return expect(std::numeric_limits<double>::quiet_NaN());
    if (fy.is_zero() || x == 1.0) return expect(1.0);
    if (fx.is_nan() || fy.is_nan()) return expect(std::numeric_limits<double>::quiet_NaN());
    if (fy.is_inf()) {
        if (x == -1.0) return expect(1.0);
        const bool below_one = fx.exponent < 1023;  // |x| < 1
        return expect(below_one == fy.sign ? inf : 0.0);
    }
    if (fx.is_zero() || fx.is_inf()) {
        // 0 ** y and inf ** y: an infinity or zero, signed by x for odd y.
        const bool big = fx.is_zero() == fy.sign;
        const double r = big ? inf : 0.0;
        return expect(odd && fx.sign ? -r : r);
    }
    if (fx.sign && !is_integral(y)) return expect(std::numeric_limits<double>::quiet_NaN());
    const bool negative = fx.sign && odd;
    if (y == 2.0) {
        // The exact square m^2 * 2^(2s), rounded as a quotient by a power of two.
        const integer m = fx.significand();
        const std::int64_t s2 = 2 * static_cast<std::int64_t>(fx.scale());
        integer a = m * m, b = 1;
        if (s2 >= 0)
            a <<= static_cast<unsigned>(s2);
        else
            b <<= static_cast<unsigned>(-s2);
        return check_quotient(got, negated ? integer(-a) : a, b);
    }
    if (y == 0.5) {
        if (negated) fail("the oracle has no negated square root");
        return check_square_root(got, x);
    }
    using big = mp::cpp_bin_float_50;
    const big exact = mp::pow(big(std::fabs(x)), big(y));
    const double near = exact.convert_to<double>();
    const bool flip = negative != negated;
    if (got.k == kind::overflow && overflow_possible) {
        // Only for a power at or beyond (within an ulp of) the largest double.
        if (near < std::numeric_limits<double>::max()) fail("overflows for a power of " + text(Number(near)));
        return expect_overflow(got);
    }
    if (got.k != kind::value || !got.value.is_real())
        fail(std::string("gives ") + kind_name(got.k) + " \"" + got.message + "\", expected a power near " +
             text(Number(near)));
    const double r = got.value.real();
    if (std::signbit(r) != flip) fail("gives " + text(got.value) + " of the wrong sign");
    if (std::isinf(r)) fail("gives " + text(got.value) + " for finite operands");
    if (ulps_apart(r, std::isinf(near) ? std::numeric_limits<double>::max() : near) > 1)
        fail("gives " + text(got.value) + ", more than an ulp from " + text(Number(flip ? -near : near)));
}

// ---- the operations ---------------------------------------------------------

// sum, sub, mul: an exact integer for two integers, else the IEEE result of
// the converted operands.
void check_ring(int op, const Number& a, const Number& b) {
    auto call = [&] { return run([&] { return op == 0 ? ml::sum(a, b) : op == 1 ? ml::sub(a, b) : ml::mul(a, b); }); };
    if (a.is_integer() && b.is_integer()) {
        const integer& x = a.int_value();
        const integer& y = b.int_value();
        if (op != 2) {
            const integer exact = op == 0 ? integer(x + y) : integer(x - y);
            const outcome got = call();
            if (bits(exact) > max_bits) return expect_overflow(got);
            const integer& r = expect_integer(got);
            // Checked backwards, not against `exact`.
            if ((op == 0 ? integer(r - y) : integer(r + y)) != x) fail("gives the inexact integer " + text(got.value));
            return;
        }
        // The product has bits(x) + bits(y) - 1 or bits(x) + bits(y) bits.
        const std::size_t nx = bits(x), ny = bits(y);
        const bool must_overflow = nx != 0 && ny != 0 && nx + ny - 1 > max_bits;
        if (!must_overflow && std::min(nx, ny) > 64 && nx + ny > (1u << 17)) return;  // slow to multiply
        const outcome got = call();
        if (must_overflow) return expect_overflow(got);
        if (got.k == kind::overflow) {
            if (bits(integer(x * y)) <= max_bits) fail("overflows for a product within the bound");
            return expect_overflow(got);
        }
        const integer& r = expect_integer(got);
        if (bits(r) > max_bits) fail("gives a product beyond the bound");
        const bool exact = y.is_zero() ? r.is_zero() : integer(r % y).is_zero() && integer(r / y) == x;
        if (!exact) fail("gives the inexact integer " + text(got.value));
        return;
    }
    const outcome got = call();
    const std::optional<double> x = as_real(a), y = as_real(b);
    if (!x || !y) return expect_overflow(got);
    expect_real(got, op == 0 ? *x + *y : op == 1 ? *x - *y : *x * *y);
}

void check_div(const Number& a, const Number& b) {
    const outcome got = run([&] { return ml::div(a, b); });
    if (is_zero(b)) return expect_failure(got, kind::division_by_zero, "Division by zero.");
    if (a.is_integer() && b.is_integer()) return check_quotient(got, a.int_value(), b.int_value());
    const std::optional<double> x = as_real(a), y = as_real(b);
    if (!x || !y) return expect_overflow(got);
    expect_real(got, *x / *y);
}

void check_abs(const Number& a) {
    const outcome got = run([&] { return ml::abs_v(a); });
    if (a.is_integer()) {
        const integer& r = expect_integer(got);
        if (r < 0 || (r != a.int_value() && r != -a.int_value())) fail("gives " + text(got.value));
        return;
    }
    expect_real(got, std::bit_cast<double>(std::bit_cast<std::uint64_t>(a.real()) & ~(std::uint64_t{1} << 63)));
}

void check_power(const Number& base, const Number& exponent) {
    // For an integer power of |base| >= 2 the result has more than
    // (bits(base) - 1) * exponent bits. Well past the bound it must fail at
    // once; below it, powers of more than 2^16 bits are skipped, since
    // computing them takes long and the unit tests cover them.
    bool must_overflow = false;
    if (base.is_integer() && exponent.is_integer() && exponent.int_value() > 0 && bits(base.int_value()) > 1) {
        const integer least_bits = integer(bits(base.int_value()) - 1) * exponent.int_value();
        if (least_bits >= integer(max_bits) * 1001 / 1000)
            must_overflow = true;
        else if (integer(bits(base.int_value())) * exponent.int_value() > 1u << 16)
            return;
    }

    const outcome got = run([&] { return ml::power(base, exponent); });
    if (is_zero(base) && is_negative(exponent))
        return expect_failure(got, kind::division_by_zero, "0 cannot be raised to a negative power.");
    if (is_negative(base) && !is_integral(exponent))
        return expect_failure(got, kind::invalid_value, "Negative base cannot be raised to a fractional power.");
    if (base.is_integer() && exponent.is_integer()) {
        const integer& x = base.int_value();
        const integer& y = exponent.int_value();
        const bool negative = x < 0 && mp::bit_test(mp::abs(y), 0);
        if (y >= 0) {
            if (must_overflow) return expect_overflow(got);
            if (y == 0) return expect_integer(got, 1);
            if (bits(x) <= 1) return expect_integer(got, x.is_zero() ? 0 : negative ? -1 : 1);
            const auto e = y.convert_to<std::uint64_t>();
            return expect_integer(got, e <= 64 ? power_by_multiplication(x, e) : power_by_squaring(x, e));
        }
        // A negative exponent: the real 1 / x^|y|.
        const integer ay = -y;
        if (bits(x) == 1) return expect_real(got, negative ? -1.0 : 1.0);
        if (integer(bits(x) - 1) * ay > 1100)  // x^|y| >= 2^1100: the reciprocal rounds to zero
            return expect_real(got, negative ? -0.0 : 0.0);
        return check_quotient(got, negative ? integer(-1) : integer(1),
                              power_by_multiplication(mp::abs(x), ay.convert_to<std::uint64_t>()));
    }
    const std::optional<double> x = as_real(base), y = as_real(exponent);
    if (!x || !y) return expect_overflow(got);
    expect_power(got, *x, *y, false, !fields(*y).is_inf() && !fields(*y).is_nan());
}

void check_root(const Number& root_exponent, const Number& base) {
    const outcome got = run([&] { return ml::root(root_exponent, base); });
    auto expect_marker = [&] {
        if (got.k != kind::marker) fail(std::string("gives ") + kind_name(got.k) + ", expected the marker");
    };
    if (is_zero(root_exponent)) return expect_marker();
    if (is_negative(base) && is_even(root_exponent)) return expect_marker();
    if (is_zero(base) && is_negative(root_exponent)) return expect_marker();
    double reciprocal;
    if (root_exponent.is_real()) {
        reciprocal = 1.0 / root_exponent.real();
    } else {
        // The reciprocal of an integer is div's correctly rounded quotient,
        // checked here like any other.
        const outcome q = run([&] { return ml::div(Number(1), root_exponent); });
        check_quotient(q, 1, root_exponent.int_value());
        reciprocal = q.value.real();
    }
    const bool negative = is_negative(base);
    std::optional<double> x = as_real(base);
    if (!x) return expect_overflow(got);
    if (negative) *x = -*x;
    const bool finite_exponent = root_exponent.is_integer() || fields(root_exponent.real()).exponent != 0x7FF;
    expect_power(got, *x, reciprocal, negative, finite_exponent);
}

void check_factorial(const Number& a) {
    if (a.is_integer() && a.int_value() > 1200 && a.int_value() < 300000) return;  // slow, and fits
    const outcome got = run([&] { return ml::factorial(a); });
    if (is_negative(a))
        return expect_failure(got, kind::invalid_value, "Factorial is not defined for negative numbers.");
    if (!a.is_integer()) return expect_failure(got, kind::invalid_type, "Factorial is only defined for integers.");
    // From 300000 on, n! has more than 4.19 million bits.
    if (a.int_value() >= 300000) return expect_overflow(got);
    const integer& r = expect_integer(got);
    // n! = n * (n-1)!, down to 0! = 1.
    integer rest = r;
    for (auto k = a.int_value().convert_to<std::uint64_t>(); k >= 2; --k) {
        if (!integer(rest % k).is_zero()) fail("gives a value that is not a factorial");
        rest /= k;
    }
    if (rest != 1) fail("gives a value that is not a factorial");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reader r{data, size};
    const int op = r.byte() % 8;
    const Number a = read_number(r);
    const Number b = read_number(r);
    static const char* const names[] = {"sum", "sub", "mul", "div", "abs_v", "power", "root", "factorial"};
    op_name = names[op];
    args_text = text(a) + ", " + text(b);
    switch (op) {
    case 0:
    case 1:
    case 2: check_ring(op, a, b); break;
    case 3: check_div(a, b); break;
    case 4: check_abs(a); break;
    case 5: check_power(a, b); break;
    case 6: check_root(a, b); break;
    default: check_factorial(a); break;
    }
    return 0;
}
