#include <math_lib/math_lib.hpp>

#include "correct_pow.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace math_lib {
namespace detail {
namespace {

namespace mp = boost::multiprecision;

constexpr const char* msg_division_by_zero = "Division by zero.";
constexpr const char* msg_zero_negative_power = "0 cannot be raised to a negative power.";
constexpr const char* msg_negative_fractional_power = "Negative base cannot be raised to a fractional power.";
constexpr const char* msg_factorial_negative = "Factorial is not defined for negative numbers.";
constexpr const char* msg_factorial_type = "Factorial is only defined for integers.";
constexpr const char* msg_overflow = "Numerical result out of range";

// Every failure leaves through here, so each kind keeps one message spelling.
template <class E>
[[noreturn]] void raise(const char* msg) {
    throw E(msg);
}

[[noreturn]] void raise_overflow() { raise<overflow>(msg_overflow); }

// ---- integer helpers -------------------------------------------------------

// Bits of |i| (0 for zero). Read from the sign-magnitude limbs, so it is
// O(1) and works for negative values, where mp::msb refuses.
std::uint64_t bit_length(const integer& i) {
    const auto& be = i.backend();
    const std::uint64_t top = be.limbs()[be.size() - 1];
    const std::uint64_t limb_bits = std::numeric_limits<mp::limb_type>::digits;
    return (be.size() - 1u) * limb_bits + static_cast<std::uint64_t>(std::bit_width(top));
}

bool is_odd(const integer& i) { return mp::bit_test(i, 0); }  // magnitude's bit

integer magnitude(const integer& i) { return i.sign() < 0 ? integer(-i) : i; }

Number checked(integer r) {
    if (bit_length(r) > max_integer_bits) raise_overflow();
    return Number(std::move(r));
}

// Lower bound of the bit length of a + b for same_sign (true: magnitudes
// add; false: they cancel). Only a bound: the exact size is checked after.
std::uint64_t sum_bits_lower_bound(std::uint64_t na, std::uint64_t nb, bool same_sign) {
    if (na == 0 || nb == 0 || same_sign) return std::max(na, nb);
    // Cancelling magnitudes whose lengths differ by at most one bit can
    // leave anything down to zero (2^n - (2^n - 1) is 1). Two bits apart,
    // the difference exceeds 2^(n-1) - 2^(n-2), so it keeps n - 1 bits.
    const std::uint64_t hi = std::max(na, nb);
    const std::uint64_t lo = std::min(na, nb);
    if (hi - lo <= 1) return 0;
    return hi - 1;
}

Number add_integers(const integer& a, const integer& b, bool subtract) {
    const bool same_sign = (a.sign() < 0) == ((b.sign() < 0) != subtract);
    if (sum_bits_lower_bound(bit_length(a), bit_length(b), same_sign) > max_integer_bits) raise_overflow();
    integer r = subtract ? integer(a - b) : integer(a + b);
    return checked(std::move(r));
}

// ---- integer to real -------------------------------------------------------

// The nearest double to (negative ? -1 : 1) * (m + s) * 2^e, where m >= 0 and
// s stands for a value strictly between 0 and 1 when sticky is set (a
// nonzero remainder that was cut off below m's last bit), else 0. Rounds half
// to even, with the precision of subnormals below 2^-1022. Throws overflow
// when the rounded magnitude is beyond DBL_MAX.
// With sticky set, m must hold at least 55 bits, so that the remainder lies
// below the rounding bit.
double round_to_double(const integer& m, std::int64_t e, bool sticky, bool negative) {
    const auto n = static_cast<std::int64_t>(bit_length(m));
    const double zero = negative ? -0.0 : 0.0;
    if (n == 0) return zero;             // sticky needs m != 0 to be meaningful
    const std::int64_t top = n - 1 + e;  // the value lies in [2^top, 2^(top+1))
    if (top > 1023) raise_overflow();
    if (top < -1076) return zero;  // below half the smallest subnormal
    // Exponent of the last place the result can hold: 53 bits for normal
    // numbers, a fixed 2^-1074 for subnormals.
    const std::int64_t last = std::max<std::int64_t>(top - 52, -1074);
    const std::int64_t drop = last - e;  // bits of m below that place
    std::uint64_t q;
    if (drop <= 0) {
        q = m.convert_to<std::uint64_t>() << static_cast<unsigned>(-drop);
    } else {
        const auto d = static_cast<unsigned>(drop);
        q = integer(m >> d).convert_to<std::uint64_t>();
        const bool half = mp::bit_test(m, d - 1);
        const bool below_half = sticky || mp::lsb(m) < d - 1;
        if (half && (below_half || (q & 1u) != 0)) ++q;  // q may become 2^53: still exact
    }
    if (static_cast<std::int64_t>(std::bit_width(q)) - 1 + last > 1023) raise_overflow();
    const double r = std::ldexp(static_cast<double>(q), static_cast<int>(last));
    return negative ? -r : r;
}

// |i| < 2^53: converts exactly.
double small_to_double(const integer& i) {
    const auto mag = static_cast<double>(i.backend().limbs()[0]);
    return i.sign() < 0 ? -mag : mag;
}

double as_real(const Number& n) { return n.is_real() ? n.real() : to_real(n.int_value()); }

// ---- division ----------------------------------------------------------------

// a / b correctly rounded; b != 0.
double div_integers(const integer& a, const integer& b) {
    const auto na = static_cast<std::int64_t>(bit_length(a));
    const auto nb = static_cast<std::int64_t>(bit_length(b));
    // Exact operands: IEEE division is already the correctly rounded quotient.
    if (na <= 53 && nb <= 53) return small_to_double(a) / small_to_double(b);
    const bool negative = (a.sign() < 0) != (b.sign() < 0);
    if (na == 0) return negative ? -0.0 : 0.0;
    // |a/b| lies in (2^(na-1-nb), 2^(na-nb+1)): decide the extremes unseen.
    if (na - 1 - nb >= 1024) raise_overflow();
    if (na - nb + 1 <= -1075) return negative ? -0.0 : 0.0;
    // Scale so that the integer quotient has at least 65 bits, more than the
    // 53 kept plus a rounding bit; the remainder becomes the sticky bit.
    const std::int64_t shift = 65 + nb - na;
    integer num = magnitude(a);
    integer den = magnitude(b);
    if (shift > 0)
        num <<= static_cast<unsigned>(shift);
    else if (shift < 0)
        den <<= static_cast<unsigned>(-shift);
    integer q;
    integer r;
    mp::divide_qr(num, den, q, r);
    return round_to_double(q, -shift, !r.is_zero(), negative);
}

// ---- power -------------------------------------------------------------------

// A lower bound of log2|i| for |i| >= 2, from its top 53 bits; the slack
// covers the rounding of log2 and of the caller's product.
double log2_lower_bound(const integer& i) {
    const std::uint64_t n = bit_length(i);
    if (n <= 53) return std::log2(std::fabs(small_to_double(i))) * (1.0 - 1e-12);
    const integer top = magnitude(i) >> static_cast<unsigned>(n - 53);
    return (std::log2(small_to_double(top)) + static_cast<double>(n - 53)) * (1.0 - 1e-12);
}

// base ** exponent for exponent >= 0, exact.
Number integer_power(const integer& base, const integer& exponent) {
    if (exponent.is_zero()) return Number(integer(1));  // 0 ** 0 too
    const std::uint64_t nb = bit_length(base);
    if (nb <= 1) {  // 0, 1, -1: trivial for any exponent
        if (base.sign() < 0 && is_odd(exponent)) return Number(integer(-1));
        return Number(integer(base.sign() == 0 ? 0 : 1));
    }
    // |base| >= 2, so the result has more than `exponent` bits.
    if (exponent >= max_integer_bits) raise_overflow();
    const auto e = exponent.convert_to<std::uint64_t>();
    const bool negative = base.sign() < 0 && (e & 1u) != 0;
    const unsigned low = mp::lsb(magnitude(base));
    if (low == nb - 1) {  // |base| is 2^low: a shift, sized exactly beforehand
        if (low * e + 1 > max_integer_bits) raise_overflow();
        integer r = integer(1) << static_cast<unsigned>(low * e);
        if (negative) r = -r;
        return Number(std::move(r));
    }
    // Bits of the result are floor(e * log2|base|) + 1 > e * log2|base|.
    if (log2_lower_bound(base) * static_cast<double>(e) >= static_cast<double>(max_integer_bits)) raise_overflow();
    return checked(mp::pow(base, static_cast<unsigned>(e)));
}

// base ** exponent for exponent < 0 and base != 0: 1 / base**|exponent|,
// correctly rounded.
double integer_power_negative(const integer& base, const integer& exponent) {
    const bool negative = base.sign() < 0 && is_odd(exponent);
    if (bit_length(base) == 1) return negative ? -1.0 : 1.0;
    // Once |base|**|exponent| > 2^1076 the reciprocal is below half the
    // smallest subnormal; |base| >= 2, so an exponent past 1076 gets there.
    const integer e = -exponent;
    if (e > 1076 || log2_lower_bound(base) * static_cast<double>(e.convert_to<std::uint64_t>()) > 1076.0)
        return negative ? -0.0 : 0.0;
    return div_integers(integer(1), mp::pow(base, e.convert_to<unsigned>()));
}

// A NaN with the quiet bit (the fraction's highest) clear.
bool is_signaling_nan(double v) { return std::isnan(v) && ((std::bit_cast<std::uint64_t>(v) >> 51) & 1u) == 0; }

// IEEE/C99 pow, correctly rounded (correct_pow). Squares and square roots
// take the one IEEE operation that gives the same correctly rounded result.
double real_power(double x, double y) {
    // A signaling NaN gives a quiet NaN, as IEEE 754 has it, even where a
    // quiet one gives 1 (pow(x, 0), pow(1, y)). The sum quiets it.
    if (is_signaling_nan(x) || is_signaling_nan(y)) return x + y;
    if (y == 2.0) return x * x;
    // pow(-0.0, 0.5) is +0.0 and pow(-inf, 0.5) is +inf, where sqrt differs.
    if (y == 0.5 && !std::signbit(x)) return std::sqrt(x);
    return correct_pow(x, y);
}

double real_power_checked(double x, double y) {
    const double r = real_power(x, y);
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) raise_overflow();
    return r;
}

// ---- tests against zero, across both kinds -------------------------------------
// A NaN is neither zero nor below it, nor divisible by anything.

bool is_zero(const Number& n) { return n.is_real() ? n.real() == 0.0 : n.int_value().is_zero(); }

bool is_negative(const Number& n) { return n.is_real() ? n.real() < 0.0 : n.int_value().sign() < 0; }

bool is_integral(const Number& n) {
    if (n.is_integer()) return true;
    const double x = n.real();
    return std::isfinite(x) && std::trunc(x) == x;
}

bool is_divisible_by_2(const Number& n) {
    return n.is_real() ? std::fmod(n.real(), 2.0) == 0.0 : !is_odd(n.int_value());
}

// ---- factorial -------------------------------------------------------------------

// 2 * 3 * ... * n, the small factors packed into 64-bit words and the words
// multiplied as a balanced tree, so that the big multiplications meet
// operands of equal size.
integer product_up_to(std::uint64_t n) {
    std::vector<integer> level;
    std::uint64_t word = 1;
    for (std::uint64_t k = 2; k <= n; ++k) {
        if (word > std::numeric_limits<std::uint64_t>::max() / k) {
            level.emplace_back(word);
            word = 1;
        }
        word *= k;
    }
    level.emplace_back(word);
    while (level.size() > 1) {
        std::vector<integer> next;
        next.reserve(level.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < level.size(); i += 2) next.emplace_back(level[i] * level[i + 1]);
        if (level.size() % 2 != 0) next.push_back(std::move(level.back()));
        level = std::move(next);
    }
    return std::move(level.front());
}

// ---- decimal text ----------------------------------------------------------------
// Boost's own conversion takes one machine word of digits off at a time, and
// its long division is schoolbook: both are quadratic, seconds for a million
// digits. Here the number is cut in halves by powers of ten down to pieces
// that Boost's conversion handles quickly. Each cut divides by Barrett's
// method, with a reciprocal from Newton's iteration, so that all the big work
// is multiplication, which Boost does by Karatsuba's method.

// Pieces of at most this many digits go through Boost's conversion.
constexpr std::uint64_t leaf_digits = 300;
// Reciprocals of divisors up to this many bits come from Boost's division.
constexpr std::uint64_t newton_cutoff_bits = 2048;

// x * d as the product with d's odd part, shifted: a power of ten ends in
// as many zero bits as it has zero digits, and the shorter product is
// cheaper.
integer times(const integer& x, const integer& d) {
    const unsigned zeros = mp::lsb(d);
    const integer odd = d >> zeros;
    integer product = x * odd;
    product <<= zeros;
    return product;
}

// 2^(2n) / d to within two units, where n = bit_length(d) and d > 0: a
// number near 2^n to 2^(n+1). Newton's iteration from the reciprocal of d's
// top half: one step v + v (1 - v d / 2^(2n)) squares the relative error,
// which the guard bits keep from growing with the depth of the recursion.
integer reciprocal(const integer& d) {
    const std::uint64_t n = bit_length(d);
    if (n <= newton_cutoff_bits) return (integer(1) << static_cast<unsigned>(2 * n)) / d;
    // dt = d / 2^(n-h), cut down to its top h bits; vt ~ 2^(2h) / dt, so
    // v = vt * 2^(n-h) ~ 2^(2n) / d, and the step adds vt * e / 2^(2h) with
    // e = 2^(n+h) - vt * d. That e is about 2^-h of vt * d, so its top bits
    // carry all that matters: cutting it to h + 8 bits costs under a unit.
    constexpr std::uint64_t guard_bits = 4;
    const std::uint64_t h = n / 2 + guard_bits;
    const auto low = static_cast<unsigned>(n - h);
    const integer vt = reciprocal(integer(d >> low));
    integer e = integer(1) << static_cast<unsigned>(n + h);
    e -= times(vt, d);
    const auto cut = static_cast<unsigned>(n - h - 8);
    e >>= cut;  // towards zero, for either sign
    integer step = vt * e;
    step >>= static_cast<unsigned>(2 * h) - cut;
    integer v = vt << low;
    v += step;
    return v;
}

// The powers 10^(b * 2^k) by which a number of at most b * 2^levels digits
// is cut, with what dividing by each needs.
struct decimal_cuts {
    std::uint64_t b;                  // digits of the smallest piece
    std::vector<integer> power;       // power[k] = 10^(b * 2^k), k < levels
    std::vector<integer> inverse;     // reciprocal(power[k]), within two units
    std::vector<std::uint64_t> bits;  // bit_length(power[k])
};

decimal_cuts make_cuts(std::uint64_t b, std::size_t levels) {
    decimal_cuts c{b, {}, {}, {}};
    for (std::size_t k = 0; k < levels; ++k) {
        c.power.push_back(k == 0 ? integer(mp::pow(integer(10), static_cast<unsigned>(b)))
                                 : integer(c.power[k - 1] * c.power[k - 1]));
        c.inverse.push_back(reciprocal(c.power[k]));
        c.bits.push_back(bit_length(c.power[k]));
    }
    return c;
}

// Writes 0 <= x < 10^(b * 2^k) as exactly b * 2^k digits at out, zeros in
// front.
void write_digits(const integer& x, std::size_t k, const decimal_cuts& c, char* out) {
    if (k == 0) {
        const std::string digits = x.str();
        const std::size_t zeros = c.b - digits.size();
        std::fill_n(out, zeros, '0');
        std::copy(digits.begin(), digits.end(), out + zeros);
        return;
    }
    // x = q * d + r with d = 10^(b * 2^(k-1)) and x < d^2 < 2^(2n): Barrett's
    // estimate of q from x's top bits is within a few units either way.
    const integer& d = c.power[k - 1];
    const auto n = static_cast<unsigned>(c.bits[k - 1]);
    // Named steps: Boost's expression templates evaluate the nested
    // expression markedly slower.
    const integer top = x >> (n - 1);
    integer q = top * c.inverse[k - 1];
    q >>= n + 1;
    integer r = x - times(q, d);
    while (r.sign() < 0) {
        --q;
        r += d;
    }
    while (r >= d) {
        ++q;
        r -= d;
    }
    const std::uint64_t half = c.b << (k - 1);
    write_digits(q, k - 1, c, out);
    write_digits(r, k - 1, c, out + half);
}

// Decimal text of i.
std::string decimal(const integer& i) {
    // |i| < 2^n, so it has at most ceil(n log10 2) digits (log10 2 < 0.30103).
    const std::uint64_t most = bit_length(i) * 30103 / 100000 + 1;
    if (most <= leaf_digits) return i.str();
    // The fewest halvings that bring the pieces down to leaf_digits, and the
    // piece size that then covers the digits most evenly.
    std::size_t levels = 0;
    while (((most - 1) >> levels) + 1 > leaf_digits) ++levels;
    const std::uint64_t b = ((most - 1) >> levels) + 1;
    const decimal_cuts c = make_cuts(b, levels);
    const bool negative = i.sign() < 0;
    std::string text(static_cast<std::size_t>(negative) + (b << levels), '-');
    write_digits(magnitude(i), levels, c, text.data() + negative);
    const std::size_t first = text.find_first_not_of('0', negative);
    text.erase(static_cast<std::size_t>(negative), first - static_cast<std::size_t>(negative));
    return text;
}

}  // namespace

// ---- the general cases of the inline operations -------------------------------

Number sum_slow(const Number& a, const Number& b) {
    if (a.is_integer() && b.is_integer()) return add_integers(a.int_value(), b.int_value(), false);
    return as_real(a) + as_real(b);
}

Number sub_slow(const Number& a, const Number& b) {
    if (a.is_integer() && b.is_integer()) return add_integers(a.int_value(), b.int_value(), true);
    return as_real(a) - as_real(b);
}

Number div_slow(const Number& a, const Number& b) {
    if (is_zero(b)) raise<division_by_zero>(msg_division_by_zero);
    if (a.is_integer() && b.is_integer()) return div_integers(a.int_value(), b.int_value());
    return as_real(a) / as_real(b);
}

Number power_slow(const Number& base, const Number& exponent) {
    if (is_zero(base) && is_negative(exponent)) raise<division_by_zero>(msg_zero_negative_power);
    if (is_negative(base) && !is_integral(exponent)) raise<invalid_value>(msg_negative_fractional_power);
    if (base.is_integer() && exponent.is_integer()) {
        if (exponent.int_value().sign() >= 0) return integer_power(base.int_value(), exponent.int_value());
        return integer_power_negative(base.int_value(), exponent.int_value());
    }
    return real_power_checked(as_real(base), as_real(exponent));
}

// power_slow's tests and result for two reals, with no Number built. The
// common case goes straight to the real power: a positive normal base, an
// exponent neither tiny nor huge, none of power_slow's failures.
double real_power_reals(double base, double exponent) {
    if (common_pow_operands(base, exponent)) [[likely]] {
        const double r = correct_pow_common(base, exponent);
        if (std::isinf(r)) [[unlikely]]
            raise_overflow();
        return r;
    }
    if (base == 0.0 && exponent < 0.0) raise<division_by_zero>(msg_zero_negative_power);
    if (base < 0.0 && !(std::isfinite(exponent) && std::trunc(exponent) == exponent))
        raise<invalid_value>(msg_negative_fractional_power);
    return real_power_checked(base, exponent);
}

double real_power_slow(double base, const Number& exponent) {
    if (exponent.is_real()) return real_power_reals(base, exponent.real());
    return power_slow(base, exponent).real();
}
double real_power_slow(double base, long long exponent) { return real_power_slow(base, Number(exponent)); }
double real_power_slow(double base, unsigned long long exponent) { return real_power_slow(base, Number(exponent)); }
bool is_integer_two(const integer& i) { return i == 2; }

root_result root_slow(const Number& root_exponent, const Number& base) {
    if (is_zero(root_exponent)) return root_marker{};
    if (is_negative(base) && is_divisible_by_2(root_exponent)) return root_marker{};
    if (is_zero(base) && is_negative(root_exponent)) return root_marker{};
    const double reciprocal =
        root_exponent.is_real() ? 1.0 / root_exponent.real() : div_integers(integer(1), root_exponent.int_value());
    const bool negative = is_negative(base);
    const double x = negative ? -as_real(base) : as_real(base);
    const double r = real_power(x, reciprocal);
    // Judged on root's own operands: a tiny root_exponent has an infinite
    // reciprocal, yet a finite base then still has an out-of-range root.
    if (std::isinf(r) && std::isfinite(x) && (root_exponent.is_integer() || std::isfinite(root_exponent.real())))
        raise_overflow();
    return Number(negative ? -r : r);
}

}  // namespace detail

// ---- the other operations --------------------------------------------------------

bool operator==(const Number& a, const Number& b) {
    if (a.is_real() && b.is_real())
        return std::bit_cast<std::uint64_t>(a.real()) == std::bit_cast<std::uint64_t>(b.real());
    if (a.is_integer() && b.is_integer()) return a.int_value() == b.int_value();
    return false;
}

Number mul(const Number& a, const Number& b) {
    if (a.is_integer() && b.is_integer()) {
        const integer& x = a.int_value();
        const integer& y = b.int_value();
        if (x.is_zero() || y.is_zero()) return Number(integer(0));
        if (detail::bit_length(x) + detail::bit_length(y) - 1 > max_integer_bits) detail::raise_overflow();
        return detail::checked(x * y);
    }
    return detail::as_real(a) * detail::as_real(b);
}

Number abs_v(const Number& a) {
    if (a.is_real()) return std::fabs(a.real());
    return Number(detail::magnitude(a.int_value()));
}

Number factorial(const Number& a) {
    if (detail::is_negative(a)) detail::raise<invalid_value>(detail::msg_factorial_negative);
    if (!a.is_integer()) detail::raise<invalid_type>(detail::msg_factorial_type);
    const integer& n = a.int_value();
    // n! > 2^n for n >= 4, so n past the bound is out of range outright.
    if (n > max_integer_bits) detail::raise_overflow();
    const auto k = n.convert_to<std::uint64_t>();
    if (k >= 2) {
        // Stirling's lower bound, n! >= sqrt(2 pi n) (n/e)^n; slack as in
        // log2_lower_bound. The bit length of n! exceeds log2 n!.
        const auto x = static_cast<double>(k);
        const double ln_lower = x * std::log(x) - x + 0.5 * std::log(2.0 * std::numbers::pi * x);
        if (ln_lower / std::numbers::ln2 * (1.0 - 1e-12) >= static_cast<double>(max_integer_bits))
            detail::raise_overflow();
    }
    return detail::checked(detail::product_up_to(k));
}

double to_real(const integer& i) {
    if (detail::bit_length(i) <= 53) return detail::small_to_double(i);
    return detail::round_to_double(detail::magnitude(i), 0, false, i.sign() < 0);
}

std::string to_string(const Number& n) {
    if (n.is_integer()) return detail::decimal(n.int_value());
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, n.real());
    return std::string(buf, res.ptr);
}

std::string to_string(const root_result& r) {
    if (const Number* n = std::get_if<Number>(&r)) return to_string(*n);
    return root_marker::text;
}

}  // namespace math_lib
