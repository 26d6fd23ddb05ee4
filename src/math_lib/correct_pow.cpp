// x ** y correctly rounded, in three steps (Ziv's strategy):
//  1. pow_fast: log(x) to some 70 bits or more, times y, then exp, with a
//     proven relative error bound (see below). Unless the result lies
//     within that bound of a midpoint between two doubles, its rounding is
//     known. A quick pass first, within 2^-64.7 + |y| z^2 2^-53.9 (z the
//     reduced argument of its logarithm, below 2^-8); where it cannot
//     decide, a precise one in double-double, within 2^-68.6.
//  2. pow_exact: the results that are midpoints (or doubles), where no
//     precision would ever decide, recognised from the operands exactly.
//  3. pow_accurate: Boost's cpp_bin_float at 256 bits, then 512 and 1024,
//     until the rounding is decided.
// Every floating step is one IEEE double operation (no fused multiply-add:
// products are split in halves, Dekker's way, or made exact by the number
// of bits of their factors), so the bits are the same on every platform.
#include "correct_pow.hpp"

#include "correct_pow_tables.hpp"

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace math_lib::detail {
namespace {

namespace mp = boost::multiprecision;
namespace tb = pow_tables;

constexpr double inf = std::numeric_limits<double>::infinity();

// ---- exact double-double steps ------------------------------------------------
// With round to nearest and no overflow or underflow, each gives a value
// pair whose sum is exactly the operation's result.

struct dd {
    double hi, lo;
};

// a + b for any a, b (Knuth).
dd two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b when |a| >= |b| or a == 0 (Dekker).
dd fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a as hi + lo: hi its top 26 significant bits, lo the other 27, exactly
// (a normal or zero).
dd split(double a) {
    const double hi = std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & ~((std::uint64_t{1} << 27) - 1));
    return {hi, a - hi};
}

// a * b as p + e, for normal or zero a and b and a normal product (Dekker's
// product, with the halves of split): every partial product is exact but
// lo * lo, of up to 54 bits, so p + e is within 2^-105 |a b| of a * b.
dd two_prod(double a, double b) {
    const double p = a * b;
    const dd x = split(a);
    const dd y = split(b);
    return {p, x.lo * y.lo - (((p - x.hi * y.hi) - x.lo * y.hi) - x.hi * y.lo)};
}

// 2^e for -1074 <= e <= 1023, from its bits.
double pow2(int e) {
    if (e >= -1022) return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
    return std::bit_cast<double>(std::uint64_t{1} << (e + 1074));
}

// n * 2^e for an integer 0 <= n <= 2^53 and -1074 <= e <= 971 such that the
// product is a double or beyond DBL_MAX (then infinity): one exact product.
double scale(double n, int e) { return n * pow2(e); }

// The double nearest to m * 2^p, ties to even.
double round_scaled(std::uint64_t m, std::int64_t p) {
    if (m == 0) return 0.0;
    const std::int64_t top = static_cast<std::int64_t>(std::bit_width(m)) - 1 + p;  // m * 2^p in [2^top, 2^(top+1))
    if (top > 1023) return inf;
    if (top < -1076) return 0.0;                                        // below half the smallest subnormal
    const std::int64_t last = std::max<std::int64_t>(top - 52, -1074);  // exponent of the last place
    const std::int64_t drop = last - p;
    std::uint64_t q;
    if (drop <= 0) {
        q = m << -drop;  // at most 53 bits
    } else {
        const auto d = static_cast<unsigned>(drop);  // at most 65
        q = d >= 64 ? 0 : m >> d;
        const bool half = d <= 64 && ((m >> (d - 1)) & 1u) != 0;
        const bool below = d >= 65 ? true : (d == 1 ? false : (m & ((std::uint64_t{1} << (d - 1)) - 1)) != 0);
        if (half && (below || (q & 1u) != 0)) ++q;
    }
    return scale(static_cast<double>(q), static_cast<int>(last));
}

// x > 0 finite as m * 2^e with m an odd integer.
void odd_parts(double x, std::uint64_t& m, int& e) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    e = (biased == 0 ? 1 : biased) - 1075;
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
}

// ---- rounding a result known to within a relative error ---------------------------

// What the passes below give when the rounding is not decided: never a
// result of theirs, which are all >= 0. A plain double, not an optional, so
// that it comes back in a register.
constexpr double undecided = -1.0;

// round_decided for results near or beyond the ends of the normal range,
// out of line: the common case stays small.
[[gnu::noinline]] double round_decided_far(double h, double l, int q, double err);

// The double nearest to v = (h + l) * 2^q, where h = RN(h + l) > 0, |l| is
// below half an ulp of h and h lies in [2^-2, 2^2), if every value within
// err * h of h + l rounds alike; undecided otherwise. The caller has excluded
// v below 2^-1075.1 and beyond 2^1024.1.
[[gnu::always_inline]] inline double round_decided(double h, double l, int q, double err) {
    if (q > -1000 && q < 1000) [[likely]] {
        // A normal result: h, unless h + l lies within err h of the
        // midpoint h +- ulp(h)/2, or h - ulp(h)/4 below a power of two.
        const auto hb = std::bit_cast<std::uint64_t>(h);
        const double top = std::bit_cast<double>(hb & 0x7FF0000000000000ull);  // 2^floor(log2 h)
        double half = top * 0x1p-53;
        if (h == top && l < 0.0) half *= 0.5;
        if (std::fabs(std::fabs(l) - half) <= err * h) return undecided;
        return h * pow2(q);
    }
    return round_decided_far(h, l, q, err);
}

double round_decided_far(double h, double l, int q, double err) {
    const auto hb = std::bit_cast<std::uint64_t>(h);
    int eh = static_cast<int>(hb >> 52) - 1023;  // h in [2^eh, 2^(eh+1))
    // Just below a power of two the value lies in the binade under h's.
    if ((hb & ((std::uint64_t{1} << 52) - 1)) == 0 && l < 0.0) --eh;
    const int e = eh + q;  // the value's binade
    if (e > 1023) return inf;
    const int last = std::max(e - 52, -1074);  // exponent of the result's last place
    const double hs = h * pow2(q - last);      // h and l in units of that place: exact
    const double ls = l * pow2(q - last);
    // v / 2^last = b + f + ls with b an integer and f in [0, 1]; the nearest
    // integer is b or b + 1, decided by the sign of d = f - 1/2 + ls.
    double b = hs;  // from 2^52 on, hs is an integer
    double f = 0.0;
    if (hs < 0x1p52) {
        // floor(hs): hs + 2^52 rounds hs to an integer, one too big when it
        // rounded up.
        b = (hs + 0x1p52) - 0x1p52;
        if (b > hs) b -= 1.0;
        f = hs - b;  // exact
    }
    double a;
    if (f == 0.0 && ls < 0.0) {
        b -= 1.0;
        a = 0.5;
    } else {
        a = f - 0.5;  // exact: f is 0, or in [2^-2, 1) with hs < 1, or a multiple of hs's ulp
    }
    const double d = a + ls;
    if (std::fabs(d) <= hs * err) return undecided;
    return scale(d > 0.0 ? b + 1.0 : b, last);
}

// ---- the fast path -------------------------------------------------------------------
//
// Two passes of log, product and exp, each with a proven bound on its error:
// a quick one that decides nearly every pair, and a precise one for the few
// that it leaves (its bound is some 2^6 times smaller).

// ---- the quick pass ----
//
// Error bound (u = 2^-53; every bound is a real upper bound, rounded up).
// Write x = 2^e m with m in [c0, 2 c0), c0 = 0x1.6ap-1: tmp = bits(x) -
// bits(c0) gives e in its top 12 bits and the interval i of m in the next 8;
// the intervals are 2^-9 wide below 1 and 2^-8 above, and m = 1 is one of
// their ends. c is the interval's centre, r = r_i a number of 9 bits near
// 1 / c (1 for the three intervals within 2^-8 of 1), a = c r - 1, and
//   log x = e log 2 - log r + log(1 + z),  z = m r - 1.
// * z = (m - c) r + a exactly: m - c is exact (the same binade) and has at
//   most 43 bits (|m - c| <= 2^-10 on the grid of 2^-53 below 1, 2^-9 on
//   that of 2^-52 above), so (m - c) r has at most 52; a is a double; and z
//   itself is a double, a multiple of 2^-61 below 2^-8 in magnitude (the
//   table generator checks |z| <= 2^-8 on every interval).
// * A = e ln2_hi + hi_i exactly (both multiples of 2^-43, |A| < 2^10);
//   s = A + z by fast_two_sum: |A| >= |z| where A != 0 (for e = 0 the
//   generator checks |hi_i| >= max |z| + 2^-16).
// * P = log(1 + z) - z = -z^2/2 + z^3 (1/3 - z/4 + ... - z^5/8): -z^2/2
//   within 2^-54 z^2 (z2 = z^2 rounded), the cubic part within 2^-52.17
//   |z|^3, the series' tail past z^8 below |z|^9 / 8.96: within
//   z2 2^-53.94 in all, as |z| <= 2^-8. Each part joins the high part
//   exactly (fast_two_sum: |s.hi| >= 2^-16 or s.hi = z, so the larger
//   comes first).
// * low = s.lo + s3.lo + s2.lo + e ln2_lo + lo_i: within 2^-84.5 + 2^-103
//   |log x| (ln2_lo and lo_i within 2^-97, e ln2_lo below 2^-33.9), and
//   within 2^-103 |log x| where e = 0 and r = 1, as only the first three
//   count there; elsewhere |log x| >= 2^-8.01, so within 2^-76.49 |log x|
//   in all. |low| <= 2^-25.8 |log x|.
// So log x = s2.hi + low within z2 2^-53.94 + 2^-76.48 |log x|.
// * t = y log x = t1 + t2, t1 = y s2.hi rounded, t2 = (y1 h1 - t1) + y1 h2
//   + y2 s2.hi + y low with y1, h1 the top 26 bits of y and s2.hi: y1 h1
//   and y1 h2 exact (x normal and |y| >= 2^-64: no product underflows),
//   y1 h1 - t1 exact (Sterbenz); the other roundings within 2^-75.75 |t|;
//   |t2| <= 2^-25.75 |t|. With the log's error, t is
//   within |y| z2 2^-53.94 + 2^-75.07 |t|.
// * k is nearest to t1 256 / log 2 within 0.5 + 2^-34, and |k| < 2^18 as
//   |t1| < 690. rh = t1 - k step_1 is exact (Sterbenz); rl = t2 - k step_lo
//   within 2^-78.75 |t| + 3 2^-78.89 (|k step_lo| <= 2^-25.89, step_lo
//   within 2^-96.85 of log(2)/256 - step_1); r = rh + rl, |r| <= 2^-9.516,
//   |rl| <= 2^-16.3.
// * exp(r) = 1 + r + E1(r), E1 = r^2/2 + r^3/6 + r^4/24 + r^5/120 and the
//   series' tail past r^5, below 2^-66.57. E1 is evaluated at rs = rh + rl
//   rounded: within 2^-71 (|E1| <= 2^-20.03), and 2^-72 for rs - r.
// * T = 2^(j/256) = T.hi + T.lo within 2^-79 T, T.hi of 26 bits. T (1 + r +
//   E1) = T.hi + T.hi rh1 + pre + T E1, rh1 = rh on the grid of 2^-26:
//   T.hi + T.hi rh1 is exact (a multiple of 2^-51 below 4); pre = T.hi (rh -
//   rh1) + T.hi rl + T.lo (1 + rs) within 2^-75.79 T + 3 2^-78.75 |t| T
//   (the roundings of the sizes of rl); T E1 within 2^-72.03 T.
//   So the exp's own error is below 2^-66.44 of T, and 2^-66.438 relative.
// The total relative error of sh + pre + t_e1 = T exp(r), before the
// scaling by 2^q: below 2^-66.438 + 2^-74.68 |t| + 2^-77.3 + |y| z2
// 2^-53.94, with |t| < 690.1 below 2^-64.72 + |y| z2 2^-53.94.
// The rounding test takes quick_error = 2^-64.54 and quick_z2_error =
// 2^-53.68 times T.hi: the margin covers sh + pre + t_e1 <= 1.0014 T.hi and
// the roundings of the test's own sums (below 2^-71.9 T).
constexpr double quick_error = 0x1.6p-65;
constexpr double quick_z2_error = 0x1.4p-54;

}  // namespace

namespace {

// a with its lowest 27 bits cleared: its top 26 significant bits (a normal).
double top_26_bits(double a) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & ~((std::uint64_t{1} << 27) - 1));
}

// The quick pass for normal x > 0 and 2^-64 <= |y| < 2^63: the result, or
// otherwise(x, y) where it cannot round, and where |y log x| >= 690 (near
// or past the ends of the normal range).
template <class Otherwise>
[[gnu::always_inline]] inline double quick_pass(double x, double y, Otherwise otherwise) {
    // ---- log x = A + z + P + low ----
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t tmp = bits - tb::quick_offset;
    const auto e = static_cast<double>(static_cast<std::int64_t>(tmp) >> 52);
    const tb::quick_log_entry& le = tb::quick_log_table[(tmp >> 44) & 255];
    const std::uint64_t m_bits = bits - (tmp & 0xFFF0000000000000ull);
    const double m = std::bit_cast<double>(m_bits);
    const double centre = std::bit_cast<double>((m_bits & ~((std::uint64_t{1} << 44) - 1)) | std::uint64_t{1} << 43);
    const double z = (m - centre) * le.r + le.a;
    const dd s = fast_two_sum(e * tb::ln2_hi + le.hi, z);
    // log(1 + z) - z = -z^2/2 + z^3 (1/3 - z/4 + z^2/5 - z^3/6 + z^4/7 -
    // z^5/8), the cubic part Estrin's way; -z^2/2 and the cubic part join
    // the high part one by one, so that it is at hand early.
    const double z2 = z * z;
    const dd s3 = fast_two_sum(s.hi, -0.5 * z2);
    const double q01 = 1.0 / 3 - z * 0.25;
    const double q23 = 0.2 - z * (1.0 / 6);
    const double q45 = 1.0 / 7 - z * 0.125;
    const double cubic = (z2 * z) * ((q01 + z2 * q23) + (z2 * z2) * q45);
    const dd s2 = fast_two_sum(s3.hi, cubic);
    const double low = ((s.lo + s3.lo) + s2.lo) + (e * tb::ln2_lo + le.lo);

    // ---- t = y log x = t1 + t2 ----
    // t1 rounded, t2 its error (Dekker's, with s2.hi and y in halves) and
    // y low.
    const double t1 = y * s2.hi;
    if (!(std::fabs(t1) < 690.0)) [[unlikely]]
        return otherwise(x, y);
    const double y1 = top_26_bits(y);
    const double h1 = top_26_bits(s2.hi);
    const double t2 = ((y1 * h1 - t1) + y1 * (s2.hi - h1)) + ((y - y1) * s2.hi + y * low);

    // ---- exp t ----
    // k nearest to t1 / (log(2)/256), by the 1.5 * 2^52 trick: the low bits
    // of the sum are k.
    const double shifted = t1 * tb::steps_per_unit + 0x1.8p52;
    const double kd = shifted - 0x1.8p52;
    const auto k = static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(shifted));
    // r = t - k log(2)/256 = rh + rl, rh exact; E1 from their sum rounded.
    const double rh = t1 - kd * tb::step_1;
    const double rl = t2 - kd * tb::step_lo;
    const double rs = rh + rl;
    // E1 = rs^2 (1/2 + rs/6) + rs^4 (1/24 + rs/120).
    const double r2 = rs * rs;
    const double e1 = r2 * (0.5 + rs * (1.0 / 6)) + (r2 * r2) * (1.0 / 24 + rs * (1.0 / 120));
    // T (1 + rh + rl + E1) = T.hi + T.hi rh1 + pre + T E1, all of pre at hand
    // before E1: rh1 is rh on the grid of 2^-26, so that T.hi + T.hi rh1 is
    // exact (a multiple of 2^-51 below 4).
    const tb::exp_entry& te = tb::exp_table[k & 255];
    const double rh1 = (rh + 0x1.8p26) - 0x1.8p26;
    const double sh = te.hi + te.hi * rh1;
    const double pre = te.hi * (rh - rh1) + (te.hi * rl + te.lo * (1.0 + rs));
    const double t_e1 = (te.hi + te.lo) * e1;

    // ---- the rounding test ----
    // Every value within err of sh + pre + t_e1 rounds as both ends of
    // [sh + pre + t_e1 - err, ... + err] do (rounding is monotonic); err
    // exceeds the error bound by more than the roundings of the two sums.
    const double err = (quick_error + (std::fabs(y) * z2) * quick_z2_error) * te.hi;
    const double up = sh + (pre + (t_e1 + err));
    if (up != sh + (pre + (t_e1 - err))) [[unlikely]]
        return otherwise(x, y);
    // 2^q, q = floor(k / 256) in [-996, 995]: up * 2^q is normal and exact.
    return up * std::bit_cast<double>(static_cast<std::uint64_t>((k >> 8) + 1023) << 52);
}

// ---- the precise pass ----
//
// Error bound (the precise pass). Write x = 2^e m with m in [2^-1/2, 2^1/2), i = round(512 m),
// r = r_i (512 / i to 26 bits), z = m r - 1, so |z| <= 2^-9.49, and
//   log x = e log 2 - log r + log(1 + z).
// * m r is exact as mh r + ml r with mh the top 26 bits of m; z = zh + zl
//   exactly.
// * log(1 + z) = z - z^2/2 + z^3/3 - ... : z^2 in exact parts (2^-106 z^2
//   aside). The cubic and higher terms: z^3/3 in double-double (within
//   2^-100 |z|) and z^4 D(z) in doubles (within 2^-81.5 |z|). The series'
//   tail past z^9 is below 2^-88 |z|.
// * The sum: the terms above 2^-35 |log x| join the high part exactly
//   (fast_two_sum, the larger first), the rest, summed, lose less than
//   2^-87 |log x|; the tables' pairs are within 2^-107 of -log r, e log 2
//   within 2^-97.
// So log x is within 2^-80 |log x|: for
// r = 1 and e = 0 the sum is log(1 + z) alone; otherwise |log x| >= 2^-10.01
// and the absolute errors above are smaller still.
// * t = y log x as two_prod(y, hi) + y lo, lo below 2^-35 |log x|: with the
//   product's 2^-105 and the sum's rounding (2^-88 |t|), t is within
//   |t| 2^-79.9.
// * t = k log(2)/256 + r: k log(2)/256 in three parts, the first two exact
//   products, the reduction within 2^-77.5; |rh| <= 2^-9.46, |rl| <= 2^-25.3.
// * exp(r) = 1 + rh + rh^2 P(rh) + rl exp(rh) (1 + rl/2), P to rh^4/720 in
//   doubles: within 2^-71.2 (rounding of rh^2 P) + 2^-72.9 (the sums) +
//   2^-78.5 (the tail) + 2^-77 (rl^3 and the roundings of rl's terms).
// * 2^(j/256) (1 + r + ...): the table pair within 2^-80, one exact product
//   in two parts, exact sums, the rest within 2^-71.9.
// The total relative error: below 2^-69.2 + 2^-70.4 for |t| < 745.2.
// round_decided is given twice that, for the roundings of its own test:
// precise_error.
constexpr double precise_error = 0x1p-68;

// The precise pass, out of line: the quick one stays small. For finite x >
// 0 other than 1 and finite y other than 0 with |y| < 2^63.
[[gnu::noinline]] double precise_pass(double x, double y) {
    // ---- log x ----
    auto bits = std::bit_cast<std::uint64_t>(x);
    int e = 0;
    if ((bits >> 52) == 0) {  // subnormal: scale into the normals
        bits = std::bit_cast<std::uint64_t>(x * 0x1p54);
        e = -54;
    }
    e += static_cast<int>(bits >> 52) - 1023;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // m in [2^-1/2, 2^1/2): halve mantissas from sqrt(2) up.
    const bool halve = fraction >= 0x6A09E667F3BCDull;
    const int i = halve ? 256 + static_cast<int>((fraction + (std::uint64_t{1} << 43)) >> 44)
                        : 512 + static_cast<int>((fraction + (std::uint64_t{1} << 42)) >> 43);
    e += halve ? 1 : 0;
    const std::uint64_t m_bits = fraction | (std::uint64_t{halve ? 1022u : 1023u} << 52);
    const double m = std::bit_cast<double>(m_bits);
    const double mh = std::bit_cast<double>(m_bits & ~((std::uint64_t{1} << 27) - 1));
    const double ml = m - mh;
    const tb::log_entry& le = tb::log_table[i - tb::log_first];
    // z = m r - 1 = (mh r - 1) + ml r, both exact.
    const dd z = two_sum(mh * le.r - 1.0, ml * le.r);
    // z^2 = a^2 + 2 a b + b^2 + 2 zh zl + zl^2 with zh = a + b split in
    // halves: a^2 and a b exact, b^2 within 2^-106 z^2, zl^2 below it.
    const double zh = z.hi;
    const dd zs = split(zh);
    const double a2 = zs.hi * zs.hi;
    const double sq_low = zs.hi * zs.lo + (0.5 * (zs.lo * zs.lo) + zh * z.lo);  // (z^2 - a^2) / 2
    const double z2 = zh * zh;
    // The cubic and higher terms, z^3 / 3 - z^4 / 4 + ... + z^9 / 9: its
    // high part (cubic) and the rest of it (cubic_low).
    // z^3 / 3 in double-double, z^4 D(z), D(z) = -1/4 + z/5 - ... +
    // z^5/9, in doubles.
    dd c = two_prod(zh, a2);
    c.lo += zh * (2.0 * sq_low) + z.lo * a2;
    dd third = two_prod(c.hi, tb::third_hi);
    third.lo += c.hi * tb::third_lo + c.lo * tb::third_hi;
    const double d01 = zh * 0.2 - 0.25;
    const double d23 = zh * (1.0 / 7) - 1.0 / 6;
    const double d45 = zh * (1.0 / 9) - 0.125;
    const double d = d01 + z2 * d23 + (z2 * z2) * d45;
    const double cubic = third.hi;
    const double cubic_low = third.lo + (z2 * z2) * d;
    // The high parts, summed exactly: e log 2 - log r, and z - z^2/2.
    const double el = static_cast<double>(e);
    // Each first term is the larger, or zero: |e log 2| >= 0.69 > |log r|;
    // |log r| >= 2^-9.01 > |z| for r != 1.
    const dd s1 = fast_two_sum(el * tb::ln2_hi, le.hi);
    const dd s2 = fast_two_sum(zh, -0.5 * a2);
    const dd s3 = fast_two_sum(s1.hi, s2.hi);
    // |cubic| < 2^-20 |log x| joins the high part too; the low parts, summed
    // in a tree, are below 2^-35 |log x| (sq_low the largest).
    const dd s4 = fast_two_sum(s3.hi, cubic);
    const double early = (el * tb::ln2_lo + le.lo) + s1.lo;
    const double middle = (z.lo - sq_low) + s2.lo;
    const double low = (early + middle) + ((s3.lo + s4.lo) + cubic_low);

    // ---- t = y log x ----
    // Not normalized, so that t.hi is at hand early: |t.lo| <= 2^-35 |t|.
    dd t = two_prod(y, s4.hi);
    t.lo += y * low;
    // Beyond these the result overflows, or is below half the smallest
    // subnormal, by far more than the errors.
    if (!(std::fabs(t.hi) < 709.8)) [[unlikely]] {
        if (t.hi > 0.0) return inf;     // e^709.8 > 2^1024.02
        if (t.hi < -745.2) return 0.0;  // e^-745.2 < 2^-1075.09
    }

    // ---- exp t ----
    // k nearest to t / (log(2)/256), by the 1.5 * 2^52 trick.
    const double kd = (t.hi * tb::steps_per_unit + 0x1.8p52) - 0x1.8p52;
    const auto k = static_cast<int>(kd);
    // r = rh + rl, |rh| <= 2^-9.46 and |rl| <= 2^-25.3.
    const dd r0 = two_sum(t.hi - kd * tb::step_1, -(kd * tb::step_2));
    const double rh = r0.hi;
    const double rl = r0.lo + (t.lo - kd * tb::step_3);
    // P(r) = 1/2 + r/6 + ... + r^4/720, Estrin's way.
    const double r2 = rh * rh;
    const double p = (0.5 + rh * (1.0 / 6)) + r2 * ((1.0 / 24 + rh * (1.0 / 120)) + r2 * (1.0 / 720));
    // exp(r) - 1 - rh = e1 + rl exp(rh) (1 + rl/2), rl^3 aside, with
    // e1 = rh^2 P(rh) = exp(rh) - 1 - rh and g = exp(rh) - 1.
    const double e1 = r2 * p;
    const double g = rh + e1;
    const double half_rl = 0.5 * rl;
    const double w = e1 + (rl + rl * ((g + half_rl) + half_rl * g));
    const tb::exp_entry& te = tb::exp_table[k & 255];
    // te.hi of 26 bits: te.hi rh is exact as p1 + p2.
    const dd rs = split(rh);
    const double p1 = te.hi * rs.hi;
    const double p2 = te.hi * rs.lo;
    const dd s = fast_two_sum(te.hi, p1);
    const double low2 = ((s.lo + p2) + te.lo) + (te.hi * w + te.lo * (rh + w));
    const dd v = fast_two_sum(s.hi, low2);
    // k >> 8 is floor(k / 256), also for k < 0.
    return round_decided(v.hi, v.lo, k >> 8, precise_error);
}

}  // namespace

std::optional<double> pow_quick(double x, double y) {
    if (!common_pow_operands(x, y)) return std::nullopt;
    const double r = quick_pass(x, y, [](double, double) { return undecided; });
    if (r == undecided) return std::nullopt;
    return r;
}

std::optional<double> pow_fast(double x, double y) {
    const double r = common_pow_operands(x, y) ? quick_pass(x, y, precise_pass) : precise_pass(x, y);
    if (r == undecided) return std::nullopt;
    return r;
}

// ---- exact results ------------------------------------------------------------------
//
// With x = mx 2^ex and y = my 2^ey, mx and my odd, x^y is a dyadic number (so
// possibly a double or a midpoint; otherwise it is irrational, or a rational
// with an odd denominator, and lies at a positive distance from every
// midpoint) only when
//  * y is an integer n >= 0: x^n = mx^n 2^(ex n);
//  * y is an integer n < 0: only for mx = 1, a power of two;
//  * y = n / 2^k with n odd, k >= 1: only when mx is a perfect 2^k-th power
//    w^(2^k) and 2^k divides ex, giving w^n 2^(ex n / 2^k); for n < 0 only
//    with w = 1.
// A midpoint has at most 54 significant bits (subnormal ones fewer), so for
// mx > 1 only w^n below 2^64 matters: n <= 40, and k <= 5 since
// w^(2^k) < 2^53 with w >= 3. For mx = 1, 2^k must divide |ex| <= 1126.
std::optional<double> pow_exact(double x, double y) {
    std::uint64_t mx;
    int ex;
    odd_parts(x, mx, ex);
    std::uint64_t my_abs;
    int ey;
    odd_parts(std::fabs(y), my_abs, ey);
    const bool y_negative = y < 0.0;
    if (ey >= 0 && ey + static_cast<int>(std::bit_width(my_abs)) > 63) return std::nullopt;  // |y| < 2^63 promised
    const int k = ey < 0 ? -ey : 0;
    const std::int64_t n_abs = static_cast<std::int64_t>(my_abs) << (ey > 0 ? ey : 0);
    if (k > 0 && (k > 11 || (ex & ((1 << k) - 1)) != 0)) return std::nullopt;
    const std::int64_t ex_root = ex >> k;  // exact now
    if (mx == 1) {
        // 2^(ex_root * n); past 2^13 in magnitude the exponent is far out of range.
        if (n_abs > (std::int64_t{1} << 13) && ex_root != 0) return (ex_root > 0) != y_negative ? inf : 0.0;
        const std::int64_t p = ex_root * (y_negative ? -n_abs : n_abs);
        if (p > 1100) return inf;
        if (p < -1100) return 0.0;
        return round_scaled(1, p);
    }
    if (y_negative || n_abs > 40) return std::nullopt;
    std::uint64_t w = mx;
    for (int j = 0; j < k; ++j) {
        // w < 2^53: the square root of a perfect square is exact in doubles.
        const auto s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(w)));
        if (s * s != w) return std::nullopt;
        w = s;
    }
    std::uint64_t v = 1;
    for (std::int64_t j = 0; j < n_abs; ++j) {
        if (v > std::numeric_limits<std::uint64_t>::max() / w) return std::nullopt;
        v *= w;
    }
    return round_scaled(v, ex_root * n_abs);
}

// ---- the accurate path ----------------------------------------------------------------

namespace {

// x^y at Bits bits, if the rounding is decided. Boost's log and exp are taken
// to be within 2^10 units of the last place; with |t| = |y log x| < 2^10 the
// result is then within 2^(21 - Bits) relative, tested as 2^(24 - Bits).
template <unsigned Bits>
std::optional<double> pow_at(double x, double y) {
    using real = mp::number<mp::cpp_bin_float<Bits, mp::digit_base_2>, mp::et_off>;
    const real t = real(y) * mp::log(real(x));
    if (t > 709.8) return inf;
    if (t < -745.2) return 0.0;
    const real v = mp::exp(t);
    int ev = 0;
    mp::frexp(v, &ev);     // v in [2^(ev-1), 2^ev)
    const int e = ev - 1;  // the value's binade
    if (e > 1023) return inf;
    const int last = std::max(e - 52, -1074);
    const real sv = mp::ldexp(v, -last);  // v / 2^last, below 2^53
    const real b = mp::floor(sv);
    const real d = sv - b - 0.5;
    if (mp::abs(d) <= mp::ldexp(sv, 24 - static_cast<int>(Bits))) return std::nullopt;
    const auto n = b.template convert_to<std::uint64_t>() + (d > 0 ? 1u : 0u);
    return scale(static_cast<double>(n), last);
}

}  // namespace

double pow_accurate(double x, double y) {
    if (const auto r = pow_at<256>(x, y)) return *r;
    if (const auto r = pow_at<512>(x, y)) return *r;
    if (const auto r = pow_at<1024>(x, y)) return *r;
    // Only a midpoint that pow_exact missed gets here: no known pair does.
    if (const auto r = pow_at<4096>(x, y)) return *r;
    using real = mp::number<mp::cpp_bin_float<4096, mp::digit_base_2>, mp::et_off>;
    return mp::exp(real(y) * mp::log(real(x))).convert_to<double>();
}

// ---- the whole function -------------------------------------------------------------------

namespace {

bool is_integral(double y) { return std::fabs(y) >= 0x1p52 || static_cast<double>(static_cast<std::int64_t>(y)) == y; }

bool is_odd_integer(double y) {
    if (std::fabs(y) >= 0x1p53) return false;  // even from 2^53 on
    const auto i = static_cast<std::int64_t>(y);
    return static_cast<double>(i) == y && (i & 1) != 0;
}

// The rest of correct_pow_common after a quick pass that did not decide.
[[gnu::noinline]] double beyond_quick_pass(double x, double y) {
    if (x == 1.0) return 1.0;  // the quick pass decides it: for safety only
    if (const double r = precise_pass(x, y); r != undecided) return r;
    if (const auto r = pow_exact(x, y)) return *r;
    return pow_accurate(x, y);
}

// x^y for finite x > 0, x != 1, finite y != 0.
double pow_positive(double x, double y) {
    if (std::fabs(y) >= 0x1p63) {
        // |log x| > 2^-53 for x != 1, so |y log x| > 2^10: far out of range.
        // (From 2^62 it is not: (1 - 2^-53) ** 2^62 = e^-512.)
        return (x > 1.0) == (y > 0.0) ? inf : 0.0;
    }
    if (const auto r = pow_fast(x, y)) return *r;
    if (const auto r = pow_exact(x, y)) return *r;
    return pow_accurate(x, y);
}

}  // namespace

double correct_pow_common(double x, double y) { return quick_pass(x, y, beyond_quick_pass); }

double correct_pow(double x, double y) {
    if (common_pow_operands(x, y)) [[likely]]
        return correct_pow_common(x, y);
    if (y == 0.0) return 1.0;
    if (x == 1.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x);
    if (std::isinf(y)) {
        if (ax == 1.0) return 1.0;  // (-1) ** +-inf
        return (ax > 1.0) == (y > 0.0) ? inf : 0.0;
    }
    const bool odd = is_odd_integer(y);
    const bool negative = std::signbit(x) && odd;
    double r;
    if (x == 0.0 || std::isinf(x)) {
        // 0 ** y: 0 for y > 0, inf for y < 0; inf ** y the reverse; the sign
        // of x kept for odd integers y.
        r = (x == 0.0) == (y > 0.0) ? 0.0 : inf;
    } else if (x < 0.0 && !is_integral(y)) {
        return std::numeric_limits<double>::quiet_NaN();
    } else {
        r = ax == 1.0 ? 1.0 : pow_positive(ax, y);
    }
    return negative ? -r : r;
}

}  // namespace math_lib::detail
