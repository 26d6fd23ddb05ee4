/*
 * Checks math_lib's arithmetic, conversions and text by the kind and exact bits of each result, or
 * by the kind and message of the failure thrown. Most fixed cases sit in tables of named rows,
 * many holding a lambda, so that one wrong or throwing row is reported by name and the rest still
 * run. Rounding is judged by an oracle that works in big integers alone: a double becomes an exact
 * Dyadic, neighbours are averaged without loss, and quotients are compared by cross-multiplying.
 * The random tests first ask overflows whether a failure is due, and pass to rounds_correctly when
 * it is not. They draw from generators with fixed seeds, so a failing case comes back on the next
 * run.
 */
#include <math_lib/math_lib.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ml = math_lib;
using ml::integer;
using ml::Number;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double snan = std::numeric_limits<double>::signaling_NaN();
// Narrowed to unsigned because it serves as a shift count and as an exponent below. The bound is
// 4194304 bits, or 2^22, so halving it is exact.
constexpr auto max_bits = static_cast<unsigned>(ml::max_integer_bits);

// The result is k + 1 bits long. That makes pow2(max_bits) one bit too long for a result, and
// pow2(max_bits) - 1 the widest integer that fits.
integer pow2(unsigned k) { return integer(1) << k; }
integer pow10(unsigned k) { return boost::multiprecision::pow(integer(10), k); }
// Expected reals are given by their bits where the last bit of the significand is what the case is
// about.
double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
// An integer expression as a Number argument.
Number big(integer i) { return Number(std::move(i)); }

// The kind has to be spelled out, since the text alone does not show it: the integer 3 and the
// real 3.0 both print as "3".
std::string describe(const Number& n) { return (n.is_integer() ? "integer " : "real ") + ml::to_string(n); }
std::string describe(const ml::root_result& r) {
    if (const Number* n = std::get_if<Number>(&r)) return describe(*n);
    return "marker ERR";
}

// Same kind and bits; any NaN matches an expected NaN (payload and sign of a
// NaN are not part of the contract).
bool same(const Number& got, const Number& want) {
    // An expected NaN is handled before the comparison because == looks at the bits, and two NaNs
    // may differ there. The kind of got is tested first, so real() is not asked of an integer.
    if (want.is_real() && std::isnan(want.real())) return got.is_real() && std::isnan(got.real());
    // Stricter than == on doubles: 1 differs from 1.0, and 0.0 from -0.0, so a lost sign or a
    // changed kind fails the case.
    return got == want;
}
bool same(const ml::root_result& got, const ml::root_result& want) {
    const Number* g = std::get_if<Number>(&got);
    const Number* w = std::get_if<Number>(&want);
    // A null pointer here means the marker. With at least one of them null, the pointers are equal
    // just when both are, so marker matches marker and differs from any number.
    if (g == nullptr || w == nullptr) return g == w;
    return same(*g, *w);
}

// "kind: message" of the failure f throws, or "no failure".
std::string failure_of(const std::function<void()>& f) {
    // The caught type goes into the text, so a failure with the right message but the wrong kind
    // still differs from the expected string. An exception of another type leaves this helper and
    // fails the test that called it.
    try {
        f();
        return "no failure";
    } catch (const ml::division_by_zero& e) {
        return std::string("division_by_zero: ") + e.what();
    } catch (const ml::invalid_value& e) {
        return std::string("invalid_value: ") + e.what();
    } catch (const ml::invalid_type& e) {
        return std::string("invalid_type: ") + e.what();
    } catch (const ml::overflow& e) {
        return std::string("overflow: ") + e.what();
    }
}

// The expected strings carry the prefix that failure_of adds, and must change together with it.
const std::string div_zero = "division_by_zero: Division by zero.";
const std::string zero_neg = "division_by_zero: 0 cannot be raised to a negative power.";
const std::string neg_frac = "invalid_value: Negative base cannot be raised to a fractional power.";
const std::string fact_neg = "invalid_value: Factorial is not defined for negative numbers.";
const std::string fact_type = "invalid_type: Factorial is only defined for integers.";
const std::string out_of_range = "overflow: Numerical result out of range";

// ---- an exact oracle for rounding --------------------------------------------

// A finite double as num * 2^exp, exactly.
struct Dyadic {
    integer num;
    // The pair is not reduced, so one value has many forms: {2, 0} and {1, 1} are both 2. Compare
    // values through compare, not field by field.
    int exp;
};

Dyadic exact(double d) {
    int e = 0;
    // frexp gives a fraction of magnitude in [0.5, 1), or 0, with at most 53 significant bits, so
    // scaling by 2^53 yields a whole number that fits in 64 bits. For 1.0 the fraction is 0.5 and
    // e is 1, which gives 2^52 * 2^-52. Subnormals take the same path. An infinity or NaN has no
    // such form and must not be passed.
    const double f = std::frexp(d, &e);
    return {integer(static_cast<std::int64_t>(std::ldexp(f, 53))), e - 53};
}

// (x + y) / 2 exactly.
Dyadic midpoint(const Dyadic& x, const Dyadic& y) {
    // Taking the smaller exponent keeps both shift counts from going negative, and the halving
    // goes into the exponent, so no bit is lost. For 1.0 and the double after it, the numerators
    // 2^52 and 2^52 + 1 at exponent -52 give 2^53 + 1 at exponent -53.
    const int e = std::min(x.exp, y.exp);
    integer s = (x.num << static_cast<unsigned>(x.exp - e)) + (y.num << static_cast<unsigned>(y.exp - e));
    return {s, e - 1};
}

// Sign of a/b - y for b > 0.
int compare(const integer& a, const integer& b, const Dyadic& y) {
    // Both sides are multiplied by b, which keeps the order because b is positive; callers pass
    // absolute values or 1.
    integer lhs = a;
    integer rhs = b * y.num;
    // A negative power of two moves to the other side as a left shift, since a right shift would
    // drop bits. For 1/3 against {1, -1}, which is one half, the sides become 2 and 3, so the
    // answer is -1.
    if (y.exp < 0)
        lhs <<= static_cast<unsigned>(-y.exp);
    else
        rhs <<= static_cast<unsigned>(y.exp);
    return lhs < rhs ? -1 : (lhs > rhs ? 1 : 0);
}

// The midpoint between DBL_MAX and 2^1024: from it up, rounding gives inf.
const Dyadic overflow_threshold{pow2(54) - 1, 970};

// The comparison includes equality because a quotient exactly on the threshold is a tie between
// DBL_MAX, whose significand is odd, and 2^1024, and ties go to even. Signs are dropped since the
// range is symmetric.
bool overflows(const integer& a, const integer& b) { return compare(abs(a), abs(b), overflow_threshold) >= 0; }

// Whether d is a/b rounded to nearest, ties to even; b != 0, a != 0.
testing::AssertionResult rounds_correctly(const integer& a, const integer& b, double d) {
    const bool negative = (a < 0) != (b < 0);
    // signbit also sees the sign of a zero, so a negative quotient that underflows has to come
    // back as -0.0.
    if (std::signbit(d) != negative) return testing::AssertionFailure() << "wrong sign " << d;
    const double m = std::fabs(d);
    if (!std::isfinite(m)) return testing::AssertionFailure() << "not finite";
    const integer num = abs(a);
    const integer den = abs(b);
    const Dyadic here = exact(m);
    // The double after DBL_MAX is infinity, which exact cannot take apart, so the overflow
    // threshold stands in for that midpoint.
    const Dyadic up = m == DBL_MAX ? overflow_threshold : midpoint(here, exact(std::nextafter(m, inf)));
    const int above = compare(num, den, up);
    // Zero has no smaller magnitude beside it, and the quotient's magnitude is above zero, so the
    // lower side passes without a comparison.
    int below = 1;
    if (m != 0.0) below = compare(num, den, midpoint(exact(std::nextafter(m, 0.0)), here));
    // The lowest bit of the encoding is the last bit of the significand, for subnormals and zero
    // as well.
    const bool even = (std::bit_cast<std::uint64_t>(m) & 1u) == 0;
    // The quotient has to lie between the midpoints on either side of d, and may sit on one of
    // them when d is the even neighbour. For 1 + 2^-53 the result 1.0 is accepted: the upper
    // comparison gives 0 and its last bit is 0. The next double up is refused, because the same
    // point is its lower midpoint and its last bit is 1.
    if (above > 0 || below < 0 || ((above == 0 || below == 0) && !even))
        return testing::AssertionFailure()
               << d << " is not " << a.str() << " / " << b.str() << " rounded to nearest even";
    return testing::AssertionSuccess();
}

// Builds the number from whole 64-bit draws and shifts the surplus out: for 70 bits it draws two
// words and drops 58 bits. The length must be at least 1, since the top bit is addressed as bits -
// 1.
integer random_integer(std::mt19937_64& rng, unsigned bits) {
    integer r = 0;
    for (unsigned done = 0; done < bits; done += 64) r = (r << 64) + rng();
    r >>= static_cast<unsigned>(((bits + 63) / 64) * 64 - bits);
    // Without this the top bits could be zero by chance and the number shorter than asked for. The
    // callers rely on the exact length to steer the size of a quotient.
    bit_set(r, bits - 1);
    return r;
}

// ---- kinds and values ---------------------------------------------------------

struct ValueCase {
    const char* name;
    // The operation is wrapped rather than evaluated in the table, so an exception it throws is
    // caught in check_values and reported under this row's name.
    std::function<Number()> op;
    Number want;
};

// Reports a mismatch without stopping, so one run shows every wrong row of a table. An unexpected
// exception is turned into text and counted as a mismatch too.
void check_values(const std::vector<ValueCase>& cases) {
    for (const auto& c : cases) {
        std::string got;
        try {
            const Number r = c.op();
            if (same(r, c.want)) continue;
            got = describe(r);
        } catch (const std::exception& e) {
            got = std::string("thrown ") + e.what();
        }
        ADD_FAILURE() << c.name << ": got " << got << ", want " << describe(c.want);
    }
}

TEST(MathLibKinds, ArithmeticKeepsIntegersExactAndMixesToReals) {
    // The smallest positive integer that no double can hold. Meeting the real 0.0 it ties between
    // 2^53 and 2^53 + 2 and goes to the even one, 2^53. Subtracting 2^53 from it as integers gives
    // 1, where a detour through doubles would give 0.
    const integer odd53 = pow2(53) + 1;
    check_values({
        {"sum int int", [] { return ml::sum(2, 3); }, Number(5)},
        {"sum int real", [] { return ml::sum(2, 0.5); }, Number(2.5)},
        {"sum real int", [] { return ml::sum(0.5, 2); }, Number(2.5)},
        {"sum -0.0 -0.0", [] { return ml::sum(-0.0, -0.0); }, Number(-0.0)},
        {"sum -0.0 int 0", [] { return ml::sum(-0.0, 0); }, Number(0.0)},
        {"sum overflow is inf", [] { return ml::sum(DBL_MAX, DBL_MAX); }, Number(inf)},
        {"sum inf -inf", [] { return ml::sum(inf, -inf); }, Number(qnan)},
        {"sum 2^53+1 rounds on meeting a real", [odd53] { return ml::sum(odd53, 0.0); },
         Number(from_bits(0x4340000000000000))},
        {"sub int int", [] { return ml::sub(5, 7); }, Number(-2)},
        {"sub real int", [] { return ml::sub(0.5, 1); }, Number(-0.5)},
        {"sub equal reals", [] { return ml::sub(1.5, 1.5); }, Number(0.0)},
        {"sub big ints exact", [odd53] { return ml::sub(odd53, ml::sum(odd53, -1)); }, Number(1)},
        {"mul int int", [] { return ml::mul(6, -7); }, Number(-42)},
        {"mul int real", [] { return ml::mul(3, 0.5); }, Number(1.5)},
        {"mul int 0", [odd53] { return ml::mul(odd53, 0); }, Number(0)},
        {"mul overflow is inf", [] { return ml::mul(1e200, 1e200); }, Number(inf)},
        {"mul -0.0", [] { return ml::mul(-0.0, 3); }, Number(-0.0)},
        {"abs int", [] { return ml::abs_v(-3); }, Number(3)},
        {"abs real", [] { return ml::abs_v(-3.5); }, Number(3.5)},
        {"abs -0.0", [] { return ml::abs_v(-0.0); }, Number(0.0)},
        {"abs nan", [] { return ml::abs_v(qnan); }, Number(qnan)},
        {"abs big int", [] { return ml::abs_v(big(-pow10(30))); }, Number(pow10(30))},
    });
}

// Two integers are rounded once, from the exact quotient. (2^53+1)/3 is the whole number
// 3002399751580331; converting the dividend to 2^53 first would end at 3002399751580330.5. In the
// tie rows the quotient is 2^200 + 2^147 plus or minus 1/3, where 2^147 is half the spacing of
// doubles, so the third alone decides. The last row lies midway between the largest subnormal and
// DBL_MIN, and the even one is DBL_MIN.
TEST(MathLibKinds, DivisionIsAlwaysReal) {
    check_values({
        {"4 / 2", [] { return ml::div(4, 2); }, Number(2.0)},
        {"-1 / 2", [] { return ml::div(-1, 2); }, Number(-0.5)},
        {"0 / -5 keeps the sign of the real quotient", [] { return ml::div(0, -5); }, Number(-0.0)},
        {"7.0 / 2", [] { return ml::div(7.0, 2); }, Number(3.5)},
        {"7 / 2.0", [] { return ml::div(7, 2.0); }, Number(3.5)},
        {"1 / nan", [] { return ml::div(1, qnan); }, Number(qnan)},
        {"1 / inf", [] { return ml::div(1, inf); }, Number(0.0)},
        {"1.0 / -inf", [] { return ml::div(1.0, -inf); }, Number(-0.0)},
        {"real overflow is inf", [] { return ml::div(DBL_MAX, 0.5); }, Number(inf)},
        {"10^400 / 10^399", [] { return ml::div(pow10(400), pow10(399)); }, Number(10.0)},
        {"1 / 10^400 underflows", [] { return ml::div(1, pow10(400)); }, Number(0.0)},
        {"-1 / 10^400 underflows", [] { return ml::div(-1, pow10(400)); }, Number(-0.0)},
        {"0 / -10^400", [] { return ml::div(0, big(-pow10(400))); }, Number(-0.0)},
        // Two integers divide exactly; a real divisor converts the dividend
        // first: 2^54 + 2 becomes 2^54.
        {"(2^54+2) / 3 exact", [] { return ml::div(big(pow2(54) + 2), 3); }, Number(6004799503160662.0)},
        {"(2^54+2) / 3.0 converted", [] { return ml::div(big(pow2(54) + 2), 3.0); }, Number(6004799503160661.0)},
        // An operand of 54 bits is no double: converted first, it would
        // round twice.
        {"(2^53+1) / 3 exact", [] { return ml::div(big(pow2(53) + 1), 3); }, Number(3002399751580331.0)},
        {"(2^53+1)/3 / (2^53+1) is a third", [] { return ml::div(3002399751580331, big(pow2(53) + 1)); },
         Number(1.0 / 3.0)},
        // A remainder far below the rounding bit still breaks the tie.
        {"tie + 1/3", [] { return ml::div(big(3 * (pow2(200) + pow2(147)) + 1), 3); },
         Number(from_bits(0x4C70000000000001))},
        {"tie - 1/3", [] { return ml::div(big(3 * (pow2(200) + pow2(147)) - 1), 3); },
         Number(from_bits(0x4C70000000000000))},
        {"smallest subnormal", [] { return ml::div(1, pow2(1074)); }, Number(from_bits(1))},
        {"half the smallest subnormal ties to 0", [] { return ml::div(1, pow2(1075)); }, Number(0.0)},
        {"above half the smallest subnormal", [] { return ml::div(1, big(pow2(1075) - 1)); }, Number(from_bits(1))},
        {"subnormal 3/2 ulp ties to even", [] { return ml::div(3, pow2(1075)); }, Number(from_bits(2))},
        {"largest subnormal", [] { return ml::div(big(pow2(52) - 1), pow2(1074)); },
         Number(from_bits(0x000FFFFFFFFFFFFF))},
        {"rounds up into the normals", [] { return ml::div(big(pow2(53) - 1), pow2(1075)); }, Number(DBL_MIN)},
    });
}

// The result is an integer when both operands are integers and the exponent is not negative; 2 **
// -1 is already real. A zero exponent gives 1 even for a quiet NaN base, and a base of 1 gives 1
// even for a quiet NaN exponent.
TEST(MathLibKinds, PowerKinds) {
    // Even, and too large for 64 bits, so the rows for bases 1, -1 and 0 cannot be answered by
    // repeated multiplication. Adding 1 makes it odd, which should change just the sign: -1 to the
    // power 10^30 is 1, and to the power 10^30 + 1 it is -1.
    const integer huge = pow10(30);
    check_values({
        {"0 ** 0", [] { return ml::power(0, 0); }, Number(1)},
        {"0.0 ** 0", [] { return ml::power(0.0, 0); }, Number(1.0)},
        {"0 ** 0.0", [] { return ml::power(0, 0.0); }, Number(1.0)},
        {"0 ** -0.0 (not below zero)", [] { return ml::power(0, -0.0); }, Number(1.0)},
        {"0.0 ** 0.0", [] { return ml::power(0.0, 0.0); }, Number(1.0)},
        {"-0.0 ** -0.0 (not below zero)", [] { return ml::power(-0.0, -0.0); }, Number(1.0)},
        {"2 ** -1", [] { return ml::power(2, -1); }, Number(0.5)},
        {"-2 ** -3", [] { return ml::power(-2, -3); }, Number(-0.125)},
        {"-2 ** 3", [] { return ml::power(-2, 3); }, Number(-8)},
        {"-2 ** 2.0", [] { return ml::power(-2, 2.0); }, Number(4.0)},
        {"3 ** 2.0", [] { return ml::power(3, 2.0); }, Number(9.0)},
        {"2.5 ** 2", [] { return ml::power(2.5, 2); }, Number(6.25)},
        {"-3.0 ** 3", [] { return ml::power(-3.0, 3); }, Number(-27.0)},
        {"-3.0 ** 3.0", [] { return ml::power(-3.0, 3.0); }, Number(-27.0)},
        {"4.0 ** 0.5", [] { return ml::power(4.0, 0.5); }, Number(2.0)},
        {"2 ** 0.5", [] { return ml::power(2, 0.5); }, Number(from_bits(0x3FF6A09E667F3BCD))},
        {"2 ** 1023.0", [] { return ml::power(2, 1023.0); }, Number(std::ldexp(1.0, 1023))},
        {"nan ** 0", [] { return ml::power(qnan, 0); }, Number(1.0)},
        {"nan ** 2", [] { return ml::power(qnan, 2); }, Number(qnan)},
        {"nan ** -1", [] { return ml::power(qnan, -1); }, Number(qnan)},
        {"1.0 ** nan", [] { return ml::power(1.0, qnan); }, Number(1.0)},
        {"1 ** nan", [] { return ml::power(1, qnan); }, Number(1.0)},
        // A signaling NaN is no quiet one: NaN, whatever the C library says.
        {"snan ** 0", [] { return ml::power(snan, 0); }, Number(qnan)},
        {"snan ** 0.0", [] { return ml::power(snan, 0.0); }, Number(qnan)},
        {"1 ** snan", [] { return ml::power(1, snan); }, Number(qnan)},
        {"0 ** nan", [] { return ml::power(0, qnan); }, Number(qnan)},
        {"-0.0 ** nan", [] { return ml::power(-0.0, qnan); }, Number(qnan)},
        {"-0.0 ** 0.5", [] { return ml::power(-0.0, 0.5); }, Number(0.0)},
        {"-0.0 ** 3", [] { return ml::power(-0.0, 3); }, Number(-0.0)},
        {"-0.0 ** 2", [] { return ml::power(-0.0, 2); }, Number(0.0)},
        {"inf ** 0.5", [] { return ml::power(inf, 0.5); }, Number(inf)},
        {"inf ** 2", [] { return ml::power(inf, 2); }, Number(inf)},
        {"-inf ** 3", [] { return ml::power(-inf, 3); }, Number(-inf)},
        {"-inf ** 2.0", [] { return ml::power(-inf, 2.0); }, Number(inf)},
        {"inf ** -1", [] { return ml::power(inf, -1); }, Number(0.0)},
        {"2.0 ** inf (operand infinite)", [] { return ml::power(2.0, inf); }, Number(inf)},
        {"underflow 1e-200 ** 2", [] { return ml::power(1e-200, 2); }, Number(0.0)},
        {"underflow -1e-200 ** 3", [] { return ml::power(-1e-200, 3); }, Number(-0.0)},
        {"0 ** 10^30", [huge] { return ml::power(0, huge); }, Number(0)},
        {"1 ** 10^30", [huge] { return ml::power(1, huge); }, Number(1)},
        {"-1 ** 10^30", [huge] { return ml::power(-1, huge); }, Number(1)},
        {"-1 ** 10^30+1", [huge] { return ml::power(-1, big(huge + 1)); }, Number(-1)},
        {"1 ** -10^30", [huge] { return ml::power(1, big(-huge)); }, Number(1.0)},
        {"-1 ** -(10^30+1)", [huge] { return ml::power(-1, big(-huge - 1)); }, Number(-1.0)},
        {"2 ** -1074", [] { return ml::power(2, -1074); }, Number(from_bits(1))},
        {"2 ** -1075 ties to 0", [] { return ml::power(2, -1075); }, Number(0.0)},
        {"-2 ** -1075", [] { return ml::power(-2, -1075); }, Number(-0.0)},
        {"2 ** -10^30", [huge] { return ml::power(2, big(-huge)); }, Number(0.0)},
        {"-2 ** -(10^30+1)", [huge] { return ml::power(-2, big(-huge - 1)); }, Number(-0.0)},
        {"-10 ** -401", [] { return ml::power(-10, -401); }, Number(-0.0)},
        {"10^400 ** -1 needs no conversion", [] { return ml::power(pow10(400), -1); }, Number(0.0)},
        {"2^1000 ** -1", [] { return ml::power(pow2(1000), -1); }, Number(std::ldexp(1.0, -1000))},
        {"2 ** (max-1) has max bits", [] { return ml::power(2, max_bits - 1); }, Number(pow2(max_bits - 1))},
        {"-2 ** (max-1)", [] { return ml::power(-2, max_bits - 1); }, Number(-pow2(max_bits - 1))},
    });
}

// 20! is the largest factorial that fits in 64 bits, so this table stays within machine integers.
// Larger ones are checked against products and residues further down.
TEST(MathLibKinds, FactorialIsAnExactInteger) {
    check_values({
        {"0!", [] { return ml::factorial(0); }, Number(1)},
        {"1!", [] { return ml::factorial(1); }, Number(1)},
        {"5!", [] { return ml::factorial(5); }, Number(120)},
        {"20!", [] { return ml::factorial(20); }, Number(integer(2432902008176640000ULL))},
    });
}

// ---- exact integer results ------------------------------------------------------

TEST(MathLibIntegers, ExactAgainstDecimalAndPlainProducts) {
    // These values are past 64 bits and written out in decimal, so both the arithmetic and the
    // conversion to text have to be right.
    EXPECT_EQ(ml::to_string(ml::factorial(25)), "15511210043330985984000000");
    EXPECT_EQ(ml::to_string(ml::power(3, 100)), "515377520732011331036461129765621272702107522001");
    EXPECT_EQ(ml::to_string(ml::power(-3, 3)), "-27");

    // The reference is multiplied out one factor at a time with Boost's integers, so it shares no
    // shortcut with the function under test.
    integer product = 1;
    for (int k = 1; k <= 3000; ++k) product *= k;
    EXPECT_TRUE(ml::factorial(3000) == Number(product));

    // An odd number of factors, so the sign of the product is tested along with its magnitude.
    integer sevens = 1;
    for (int k = 0; k < 1001; ++k) sevens *= -7;
    EXPECT_TRUE(ml::power(-7, 1001) == Number(sevens));
}

TEST(MathLibIntegers, SizeBoundIsExactAtTheEdge) {
    const integer widest = pow2(max_bits) - 1;  // max_integer_bits bits
    EXPECT_TRUE(ml::sum(big(widest - 1), 1) == Number(widest));
    // The operands have max_bits / 2 + 1 and max_bits / 2 bits, one more than the bound when
    // added, yet the product has exactly max_bits. Adding up the lengths is therefore not enough
    // to refuse a product.
    EXPECT_TRUE(ml::mul(pow2(max_bits / 2), pow2(max_bits / 2 - 1)) == Number(pow2(max_bits - 1)));
    EXPECT_TRUE(ml::sub(widest, big(widest - 1)) == Number(1));
    EXPECT_TRUE(ml::sum(big(-widest), widest) == Number(0));
    // Operands past the bound may still cancel to a small result: one bit
    // apart in length, anything down to zero can remain.
    const integer past = pow2(max_bits + 1);  // two bits past the bound
    EXPECT_TRUE(ml::sub(big(past - 52), past) == Number(-52));
    EXPECT_TRUE(ml::sum(big(past - 52), big(-past)) == Number(-52));
    EXPECT_TRUE(ml::sub(past, big(past - 1)) == Number(1));
    // Two bits apart in length, cancelling magnitudes keep at least one bit
    // less than the longer: one bit past the bound can still give a result
    // that fits (2^n - 2^(n-2) has n bits).
    const integer over = pow2(max_bits);  // one bit past the bound
    EXPECT_TRUE(ml::sub(big(over), big(pow2(max_bits - 2))) == Number(integer(over - pow2(max_bits - 2))));
    EXPECT_TRUE(ml::sum(big(-over), big(pow2(max_bits - 2))) == Number(integer(pow2(max_bits - 2) - over)));
    // Here nothing cancels far enough: 2^(n+3) - 2^(n+1), with n for max_bits, is 3 * 2^(n+1) and
    // still has n + 3 bits.
    EXPECT_EQ(failure_of([&] { ml::sub(big(past * 4), past); }), out_of_range);
    EXPECT_EQ(failure_of([&] { ml::sum(widest, 1); }), out_of_range);
    EXPECT_EQ(failure_of([&] { ml::sub(big(-widest), 1); }), out_of_range);
    EXPECT_EQ(failure_of([&] { ml::sub(widest, big(-widest)); }), out_of_range);
    // The smallest overflow of a product: 2^max_bits needs one bit more than is allowed.
    EXPECT_EQ(failure_of([&] { ml::mul(pow2(max_bits - 1), 2); }), out_of_range);
    EXPECT_EQ(failure_of([&] { ml::mul(pow2(max_bits / 2), pow2(max_bits / 2)); }), out_of_range);
    EXPECT_EQ(failure_of([] { ml::power(2, max_bits); }), out_of_range);
    // The exponent is even, so this is again +2^max_bits, reached from a negative base.
    EXPECT_EQ(failure_of([] { ml::power(-4, max_bits / 2); }), out_of_range);

    // The estimates that fail early must not reject a result that fits:
    // 3^2646311 has exactly max_integer_bits bits, 3^2646312 two more;
    // 254016! has 4194289 bits, 254017! more than max_integer_bits.
    EXPECT_EQ(msb(ml::power(3, 2646311).int_value()) + 1, ml::max_integer_bits);
    EXPECT_EQ(failure_of([] { ml::power(3, 2646312); }), out_of_range);
    // msb counts from zero, so the length is one more. The next factor, 254017, is 18 bits long
    // and lengthens the product by 17 or 18 bits, to at least 4194306, which is past the bound of
    // 4194304.
    EXPECT_EQ(msb(ml::factorial(254016).int_value()) + 1, 4194289u);
    EXPECT_EQ(failure_of([] { ml::factorial(254017); }), out_of_range);
    // A base wider than a double's significand, read from its top bits:
    // (2^64 - 1)^(2^16) has exactly max_integer_bits bits, 16 squarings.
    integer squared = pow2(64) - 1;
    // Squaring 16 times raises the base to the power 2^16, the 65536 used below.
    for (int k = 0; k < 16; ++k) squared *= squared;
    // Confirms the premise before it is used: the reference itself must lie just at the bound.
    ASSERT_EQ(msb(squared) + 1, ml::max_integer_bits);
    // As a double the base would round up to 2^64, whose power 2^4194304 is one bit too long. A
    // size estimate based on that rounded value would refuse a result that fits.
    EXPECT_TRUE(ml::power(big(pow2(64) - 1), 65536) == Number(squared));
}

TEST(MathLibIntegers, NegativeExponentIsCorrectlyRounded) {
    // The mix covers different ends of the range: 3 ** -320 is still a normal double, 10 ** -320
    // is subnormal, and 12345 ** -80 underflows. The negative bases make the sign alternate with
    // k.
    for (const int base : {3, -7, 10, 12345, -65537}) {
        integer p = 1;
        for (int k = 1; k <= 320; ++k) {
            // p stays the exact power, so 1 / p is the true value that the real result is measured
            // against.
            p *= base;
            const Number r = ml::power(base, -k);
            ASSERT_TRUE(r.is_real());
            if (r.real() == 0.0) {  // underflow: 1/p is at most half the smallest subnormal
                // Zero is right from 2^1075 on: 1 / 2^1075 is exactly half the smallest subnormal,
                // and that tie goes to the even neighbour, zero.
                EXPECT_GE(abs(p), pow2(1075)) << base << " ** " << -k;
                EXPECT_EQ(std::signbit(r.real()), p < 0) << base << " ** " << -k;
                continue;
            }
            ASSERT_TRUE(rounds_correctly(1, p, r.real())) << base << " ** " << -k;
        }
    }
    // A base beyond the range of doubles whose reciprocal is a subnormal.
    const integer wide = 3 * pow2(1030);
    // The reciprocal is about 2^-1031.6, below the smallest normal double and well above the
    // smallest subnormal. The base itself is past 2^1024, so converting it first would overflow.
    EXPECT_TRUE(rounds_correctly(1, wide, ml::power(wide, -1).real()));
    EXPECT_TRUE(rounds_correctly(1, -wide, ml::power(big(-wide), -1).real()));
}

// ---- failures ---------------------------------------------------------------------

TEST(MathLibFailures, KindsMessagesAndOrderOfTests) {
    const integer huge = pow10(400);  // beyond the range of doubles
    struct Case {
        const char* name;
        std::function<void()> op;
        std::string want;
    };
    // Several rows would fail in two ways, and the expected text fixes which test comes first.
    // 10^400 / 0.0 reports the zero divisor although the dividend cannot be converted, -0.0 **
    // -2.5 reports zero before a negative base, and the factorial of -1.5 reports the sign before
    // the type. In contrast, 10^400 * 0.0 does overflow, because the conversion comes before the
    // product.
    const std::vector<Case> cases = {
        {"div by int 0", [] { ml::div(1, 0); }, div_zero},
        {"div by 0.0", [] { ml::div(1, 0.0); }, div_zero},
        {"div by -0.0", [] { ml::div(1.0, -0.0); }, div_zero},
        {"div 0.0 by 0", [] { ml::div(0.0, 0); }, div_zero},
        {"div nan by 0.0", [] { ml::div(qnan, 0.0); }, div_zero},
        {"div zero test before conversion", [huge] { ml::div(huge, 0.0); }, div_zero},
        {"div quotient too large", [huge] { ml::div(huge, 1); }, out_of_range},
        {"div quotient too large, negative", [huge] { ml::div(huge, -3); }, out_of_range},
        {"div converting dividend", [huge] { ml::div(huge, 1.0); }, out_of_range},
        {"div converting divisor", [huge] { ml::div(1.0, huge); }, out_of_range},

        {"sum converting", [huge] { ml::sum(huge, 1.0); }, out_of_range},
        {"sub converting", [huge] { ml::sub(1.0, huge); }, out_of_range},
        {"mul converting", [huge] { ml::mul(huge, 0.0); }, out_of_range},

        {"0 ** -1", [] { ml::power(0, -1); }, zero_neg},
        {"0.0 ** -1", [] { ml::power(0.0, -1); }, zero_neg},
        {"-0.0 ** -2.5: zero, so not a negative base", [] { ml::power(-0.0, -2.5); }, zero_neg},
        {"0 ** -0.5", [] { ml::power(0, -0.5); }, zero_neg},
        {"0 ** -inf", [] { ml::power(0, -inf); }, zero_neg},
        {"0.0 ** -10^400 before conversion", [huge] { ml::power(0.0, big(-huge)); }, zero_neg},
        {"-8 ** 0.5", [] { ml::power(-8, 0.5); }, neg_frac},
        {"-8.0 ** 0.5", [] { ml::power(-8.0, 0.5); }, neg_frac},
        {"-2 ** inf", [] { ml::power(-2, inf); }, neg_frac},
        {"-1 ** inf", [] { ml::power(-1, inf); }, neg_frac},
        {"-2 ** -inf", [] { ml::power(-2, -inf); }, neg_frac},
        {"-2 ** nan", [] { ml::power(-2, qnan); }, neg_frac},
        {"-inf ** 0.5", [] { ml::power(-inf, 0.5); }, neg_frac},
        {"-10^400 ** 0.5 before conversion", [huge] { ml::power(big(-huge), 0.5); }, neg_frac},
        {"10.0 ** 400", [] { ml::power(10.0, 400); }, out_of_range},
        {"10 ** 400.0", [] { ml::power(10, 400.0); }, out_of_range},
        {"2.0 ** 1024", [] { ml::power(2.0, 1024); }, out_of_range},
        {"-2.0 ** 1025", [] { ml::power(-2.0, 1025); }, out_of_range},
        {"1e200 ** 2", [] { ml::power(1e200, 2); }, out_of_range},
        {"-1e200 ** 2.0", [] { ml::power(-1e200, 2.0); }, out_of_range},
        {"1e-200 ** -2", [] { ml::power(1e-200, -2); }, out_of_range},
        {"2.0 ** 10^400 converting", [huge] { ml::power(2.0, huge); }, out_of_range},
        {"10^400 ** 0.5 converting", [huge] { ml::power(huge, 0.5); }, out_of_range},
        {"2 ** 10^12", [] { ml::power(2, integer(1000000000000LL)); }, out_of_range},
        {"3 ** 2^22", [] { ml::power(3, max_bits); }, out_of_range},
        {"10 ** 2^21", [] { ml::power(10, max_bits / 2); }, out_of_range},
        {"-3 ** 10^30", [] { ml::power(-3, pow10(30)); }, out_of_range},

        {"factorial -1", [] { ml::factorial(-1); }, fact_neg},
        {"factorial -1.5", [] { ml::factorial(-1.5); }, fact_neg},
        {"factorial -inf", [] { ml::factorial(-inf); }, fact_neg},
        {"factorial -10^400", [huge] { ml::factorial(big(-huge)); }, fact_neg},
        {"factorial 5.0", [] { ml::factorial(5.0); }, fact_type},
        {"factorial nan", [] { ml::factorial(qnan); }, fact_type},
        {"factorial inf", [] { ml::factorial(inf); }, fact_type},
        {"factorial -0.0 is not below zero", [] { ml::factorial(-0.0); }, fact_type},
        {"factorial 10^9", [] { ml::factorial(1000000000); }, out_of_range},
        {"factorial 10^400", [huge] { ml::factorial(huge); }, out_of_range},
        {"factorial 300000", [] { ml::factorial(300000); }, out_of_range},

        {"root(0.5, 1e200)", [] { ml::root(0.5, 1e200); }, out_of_range},
        {"root(1e-310, 2.0): infinite reciprocal", [] { ml::root(1e-310, 2.0); }, out_of_range},
        {"root(3, -10^400) converting", [huge] { ml::root(3, big(-huge)); }, out_of_range},
    };
    // Every row runs even after a failure, and the row's name is printed since the operation
    // cannot be.
    for (const auto& c : cases) EXPECT_EQ(failure_of(c.op), c.want) << c.name;
}

TEST(MathLibFailures, PowerOverflowsWhereRepeatedMulGivesInfinity) {
    Number product = 1.0;
    // The product passes DBL_MAX at the 309th step and stays infinite for the rest: mul returns
    // infinity from finite operands where power throws.
    for (int k = 0; k < 400; ++k) product = ml::mul(product, 10.0);
    EXPECT_TRUE(product == Number(inf));
    EXPECT_EQ(failure_of([] { ml::power(10.0, 400); }), out_of_range);
}

// ---- root ---------------------------------------------------------------------------

TEST(MathLibRoot, StepsInOrder) {
    // The marker is an ordinary result that root returns, not a failure it throws.
    const ml::root_result err = ml::root_marker{};
    struct Case {
        const char* name;
        // The exponent comes first, as in the call: {2, 9} is the square root of 9.
        Number root_exponent;
        Number base;
        ml::root_result want;
    };
    // An exponent of zero gives the marker before the base is looked at, even when the base is
    // NaN. An even exponent refuses a negative base, while an odd or fractional one takes the root
    // of the magnitude and puts the sign back: 2.5 and -32.0 give -(32 ** 0.4), or -4.0. The
    // exponent 10^400 does not overflow; its reciprocal counts as 0, and 5.0 ** 0 is 1.0.
    const std::vector<Case> cases = {
        {"exponent 0", 0, 4, err},
        {"exponent 0.0, nan base", 0.0, qnan, err},
        {"exponent -0.0", -0.0, 1, err},
        {"even root of negative", 2, -4, err},
        {"even real root of negative", 2.0, -4.0, err},
        {"-2 counts as even", -2, -4, err},
        {"4.0 even", 4.0, -inf, err},
        {"negative exponent at 0", -2, 0, err},
        {"negative exponent at -0.0", -2.0, -0.0, err},
        {"square root of 9 is real", 2, 9, Number(3.0)},
        {"square root of 2", 2, 2.0, Number(from_bits(0x3FF6A09E667F3BCD))},
        {"square root of 0", 2, 0, Number(0.0)},
        {"square root of -0.0 is +0.0", 2, -0.0, Number(0.0)},
        {"square root of inf", 2, inf, Number(inf)},
        {"square root of nan", 2, qnan, Number(qnan)},
        {"nan exponent", qnan, 4.0, Number(qnan)},
        {"nan exponent, negative base", qnan, -4.0, Number(qnan)},
        {"odd root of negative", 3, -8, Number(-2.0)},
        {"odd real root of negative", 3.0, -27.0, Number(-3.0)},
        {"-2.0 counts as even", -2.0, -4.0, err},
        {"odd root of -inf", 3, -inf, Number(-inf)},
        {"fractional exponent, negative base", 2.5, -32.0, Number(-4.0)},
        {"negative exponent", -2, 4, Number(0.5)},
        {"negative odd exponent, negative base", -3, -8, Number(-0.5)},
        {"huge integer exponent", pow10(400), 5.0, Number(1.0)},
        {"tiny real exponent, base below one", 1e-310, 0.5, Number(0.0)},
    };
    for (const auto& c : cases) {
        const ml::root_result got = ml::root(c.root_exponent, c.base);
        EXPECT_TRUE(same(got, c.want)) << c.name << ": got " << describe(got) << ", want " << describe(c.want);
    }
}

// ---- conversion to real -----------------------------------------------------------------

TEST(MathLibToReal, NearestEvenFromIeeeFields) {
    struct Case {
        const char* name;
        integer value;
        double want;
    };
    // Beyond 2^53 doubles are 2 apart, so odd integers are ties: 2^53 + 1 goes down to 2^53 and
    // 2^53 + 3 goes up to 2^53 + 4, each time to the even significand. 2^64 - 1 is 64 one bits,
    // and rounding it to 53 carries all the way up to 2^64.
    const std::vector<Case> cases = {
        {"zero", 0, 0.0},
        {"-5", -5, -5.0},
        {"2^53 - 1 exact", pow2(53) - 1, from_bits(0x433FFFFFFFFFFFFF)},
        {"2^53 + 1 ties down to even", pow2(53) + 1, from_bits(0x4340000000000000)},
        {"2^53 + 3 ties up to even", pow2(53) + 3, from_bits(0x4340000000000002)},
        {"-(2^53 + 1)", -(pow2(53) + 1), from_bits(0xC340000000000000)},
        {"2^200 + 2^147 ties to even", pow2(200) + pow2(147), from_bits(0x4C70000000000000)},
        {"2^200 + 2^147 + 1 above the tie", pow2(200) + pow2(147) + 1, from_bits(0x4C70000000000001)},
        {"2^200 + 2^147 - 1 below the tie", pow2(200) + pow2(147) - 1, from_bits(0x4C70000000000000)},
        {"2^64 - 1 carries into the exponent", pow2(64) - 1, from_bits(0x43F0000000000000)},
        {"DBL_MAX", (pow2(53) - 1) << 971, DBL_MAX},
        {"just below the overflow threshold", pow2(1024) - pow2(970) - 1, DBL_MAX},
        {"-DBL_MAX", -((pow2(53) - 1) << 971), -DBL_MAX},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            const double r = ml::to_real(c.value);
            // Compared as bits, so a zero of the wrong sign or an error in the last place does not
            // pass.
            if (std::bit_cast<std::uint64_t>(r) == std::bit_cast<std::uint64_t>(c.want)) continue;
            got = ml::to_string(Number(r));
        } catch (const std::exception& e) {
            got = std::string("thrown ") + e.what();
        }
        ADD_FAILURE() << c.name << ": got " << got << ", want " << ml::to_string(Number(c.want));
    }
    // The first value is the overflow threshold itself, one more than the largest integer accepted
    // in the table above.
    const std::vector<integer> too_large = {pow2(1024) - pow2(970), -(pow2(1024) - pow2(970)), pow2(1024), pow10(400),
                                            pow2(max_bits)};
    // The message shows the first 20 characters, since the last value has over a million digits.
    for (const integer& i : too_large)
        EXPECT_EQ(failure_of([&] { ml::to_real(i); }), out_of_range) << i.str().substr(0, 20);
}

TEST(MathLibToReal, RandomAgainstExactOracle) {
    std::mt19937_64 rng(20240611);
    for (int k = 0; k < 3000; ++k) {
        // Lengths run from 54 bits, the first at which a conversion may have to round, to 1053,
        // past the largest double, so both branches below are reached.
        const auto bits = static_cast<unsigned>(54 + rng() % 1000);
        integer i = random_integer(rng, bits);
        if (k % 3 == 0) i = -i;
        if (overflows(i, 1)) {
            EXPECT_EQ(failure_of([&] { ml::to_real(i); }), out_of_range) << i.str();
            continue;
        }
        ASSERT_TRUE(rounds_correctly(i, 1, ml::to_real(i)));
    }
}

// ---- correctly rounded division --------------------------------------------------------

TEST(MathLibDiv, RandomIntegersAgainstExactOracle) {
    std::mt19937_64 rng(7);
    // An ASSERT inside the lambda leaves the lambda and not the test, so the loops go on to the
    // next pair after a failure.
    auto check = [](const integer& a, const integer& b) {
        if (overflows(a, b)) {
            EXPECT_EQ(failure_of([&] { ml::div(a, b); }), out_of_range) << a.str() << " / " << b.str();
            return;
        }
        const Number q = ml::div(a, b);
        ASSERT_TRUE(q.is_real());
        ASSERT_TRUE(rounds_correctly(a, b, q.real()));
    };
    for (int k = 0; k < 4000; ++k) {
        // Quotients from beyond the overflow down past the subnormals.
        const auto nb = static_cast<unsigned>(1 + rng() % 1300);
        // The difference in length, -1130 to 1049, sets the quotient's size to roughly that power
        // of two. The cast comes before the subtraction because an unsigned value would wrap below
        // zero.
        const std::int64_t delta = static_cast<std::int64_t>(rng() % 2180) - 1130;
        // Clamped because random_integer needs at least one bit, and a large negative difference
        // would otherwise take the length to zero or below.
        const auto na = static_cast<unsigned>(std::max<std::int64_t>(1, nb + delta));
        integer a = random_integer(rng, na);
        integer b = random_integer(rng, nb);
        // Every second dividend and every fifth divisor is negative, so over ten rounds all four
        // combinations of signs occur.
        if (k % 2 == 0) a = -a;
        if (k % 5 == 0) b = -b;
        check(a, b);
    }
    // Exact ties and their neighbours, normal and subnormal: an odd multiple
    // of the half-ulp over a power of two, scaled by an odd divisor.
    for (int k = 0; k < 2000; ++k) {
        // At 54 bits an odd number lies exactly halfway between two doubles. Shorter ones are
        // exact while the quotient is normal, and can become ties once the scale takes them into
        // the subnormals.
        const auto width = static_cast<unsigned>(1 + rng() % 54);
        const integer odd = random_integer(rng, width) | 1;
        const auto scale = static_cast<unsigned>(rng() % 1140);
        // An odd factor common to both operands cancels when nudge is 0, but keeps the divisor
        // from being a bare power of two unless it is 1.
        const integer m = 2 * static_cast<std::int64_t>(rng() % 1000) + 1;
        // With odd = 2^53 + 1, m = 3 and scale 0, the dividend 3 * (2^53 + 1) gives a tie that
        // goes to 2^53. One more in the dividend adds a third and the result must be 2^53 + 2; one
        // less must stay at 2^53.
        for (int nudge = -1; nudge <= 1; ++nudge) check(odd * m + nudge, pow2(scale) * m);
    }
}

// ---- text and equality ----------------------------------------------------------------------

TEST(MathLibText, ToStringAndEquality) {
    EXPECT_EQ(ml::to_string(Number(-123)), "-123");
    EXPECT_EQ(ml::to_string(Number(0)), "0");
    EXPECT_EQ(ml::to_string(Number(pow10(25))), "10000000000000000000000000");
    EXPECT_EQ(ml::to_string(Number(-pow10(38))), "-1" + std::string(38, '0'));
    EXPECT_EQ(ml::to_string(Number(pow10(38) + 7)), "1" + std::string(37, '0') + "7");
    std::mt19937_64 rng(3);
    for (int k = 0; k < 200; ++k) {
        // Boost's own conversion is the reference here, for lengths from 1 to 700 bits.
        const integer i = random_integer(rng, static_cast<unsigned>(1 + rng() % 700));
        EXPECT_EQ(ml::to_string(Number(i)), i.str());
        const std::string negative = ml::to_string(Number(-i));
        EXPECT_EQ(negative.substr(0, 1), "-");
        EXPECT_EQ(negative.substr(1), i.str());
    }
    EXPECT_EQ(ml::to_string(Number(0.1)), "0.1");
    EXPECT_EQ(ml::to_string(Number(1e300)), "1e+300");
    EXPECT_EQ(ml::to_string(Number(-0.0)), "-0");
    EXPECT_EQ(ml::to_string(Number(-inf)), "-inf");
    EXPECT_EQ(ml::to_string(ml::root_result(ml::root_marker{})), "ERR");
    EXPECT_EQ(ml::to_string(ml::root(2, 9)), "3");

    // Equality covers the kind, the sign of a zero and NaN, which equals itself here although it
    // does not as a double. The tables above rely on the first two.
    EXPECT_FALSE(Number(1) == Number(1.0));
    EXPECT_FALSE(Number(0.0) == Number(-0.0));
    EXPECT_TRUE(Number(qnan) == Number(qnan));
    EXPECT_TRUE(Number(pow10(40)) == Number(pow10(40)));
    EXPECT_FALSE(Number(pow10(40)) == Number(-pow10(40)));
}

// Decimal text of big integers, against digit strings made to order and read
// by Boost's parser: runs of zeros and nines of every length cross the places
// where a long number is cut into pieces, at sizes on both sides of the
// piece size and of its doublings.
TEST(MathLibText, BigIntegersInDecimal) {
    // Zero is listed by hand because the generated strings all start with a nonzero digit.
    std::vector<std::string> cases = {"0"};
    for (const std::size_t k : {1u, 19u, 20u, 299u, 300u, 301u, 302u, 600u, 601u, 1000u, 4801u, 20000u, 70001u}) {
        cases.push_back(std::string(k, '9'));                  // 10^k - 1
        cases.push_back("1" + std::string(k, '0'));            // 10^k
        cases.push_back("1" + std::string(k - 1, '0') + "1");  // 10^k + 1
    }
    std::mt19937_64 rng(11);
    for (const std::size_t size : {302u, 640u, 1201u, 5000u, 9999u, 40000u, 150001u}) {
        for (int k = 0; k < 4; ++k) {
            std::string digits;
            while (digits.size() < size) {
                // A run is at most a quarter of the length, so each string joins at least four of
                // them and long stretches of equal digits start and end at changing places.
                const std::size_t run = 1 + rng() % (size / 4);
                switch (rng() % 3) {
                case 0: digits.append(run, '0'); break;
                case 1: digits.append(run, '9'); break;
                default:
                    for (std::size_t d = 0; d < run; ++d) digits.push_back(static_cast<char>('0' + rng() % 10));
                }
            }
            // The last run may overshoot, so the string is cut to the exact length.
            digits.resize(size);
            // The first digit must not be zero: the printed text has no leading zeros, and Boost
            // would read such a string as octal.
            digits[0] = static_cast<char>('1' + rng() % 9);
            cases.push_back(digits);
        }
    }
    for (const std::string& digits : cases) {
        const integer i(digits);
        EXPECT_EQ(ml::to_string(Number(i)), digits) << digits.size() << " digits";
        // Zero has no negative form as an integer, so it prints without a minus sign.
        if (!i.is_zero()) {
            EXPECT_EQ(ml::to_string(Number(-i)), "-" + digits) << digits.size() << " digits";
        }
    }
}

// Factorials up to the largest the bound allows, checked against their
// residues, worked out from the factors alone, and their digit counts (from
// Python's int).
TEST(MathLibText, FactorialsInDecimal) {
    // All are just under 2^31 and larger than either n, so no factor is a multiple of one and the
    // residues cannot collapse to zero.
    constexpr std::uint64_t primes[] = {2147483647, 2147483629, 2147483587};
    for (const auto& [n, digit_count] : {std::pair<int, std::size_t>{100000, 456574}, {254016, 1262607}}) {
        const std::string text = ml::to_string(ml::factorial(n));
        // The length is checked first. A wrong text of the right length would then have to be off
        // by a multiple of all three primes to pass.
        ASSERT_EQ(text.size(), digit_count) << n << "!";
        for (const std::uint64_t p : primes) {
            std::uint64_t of_text = 0;
            // Reads the text digit by digit and reduces at each step, so the huge number is not
            // parsed back by the library that printed it.
            for (const char c : text) of_text = (of_text * 10 + static_cast<std::uint64_t>(c - '0')) % p;
            std::uint64_t of_factors = 1;
            // The residue stays under 2^31 and k under 2^18, so the product stays under 2^49 and
            // cannot overflow 64 bits before it is reduced.
            for (std::uint64_t k = 2; k <= static_cast<std::uint64_t>(n); ++k) of_factors = of_factors * k % p;
            EXPECT_EQ(of_text, of_factors) << n << "! mod " << p;
        }
    }
}

}  // namespace
