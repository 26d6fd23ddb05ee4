#include "compute/accuracy_check.hpp"

#include "compute/exact_moments.hpp"
#include "base/program_error.hpp"
#include "base/program_name.hpp"
#include "text/text_format.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stddev {

// The bound, and why it holds.
//
// Notation. u = 2^-53; η = 2^-1075, half the smallest subnormal. Each
// double operation rounds to nearest: fl(a ∘ b) = (a ∘ b)(1 + ε) + η' with
// |ε| <= u, |η'| <= η, and η' = 0 for a sum or difference (one in the
// subnormal range is exact). γ(k) = k u / (1 - k u). A recursive sum of k
// terms from 0.0 is off its exact value by at most γ(k - 1) times the sum
// of the terms' magnitudes.
//
// What the passes computed, over values x_1..x_n: the mean m; the
// deviations d_i = fl(x_i - m); their squares s_i = fl(d_i d_i) (finite and
// >= 0, or power would have thrown); the partial sums Q_k = fl(Q_{k-1} +
// s_k) from Q_0 = 0 to Q = Q_n; and in the trace, summed in doubles from
// 0.0 in the same order, D of the d_i and E of w_k = fl(fl(Q_{k-1} - Q_k)
// + s_k).
//
// The exact deviation. Let e_i = x_i - m exactly, T = Σ e_i², c = Σ e_i
// = n (μ - m) for the exact mean μ. Then Σ (x_i - μ)² = Σ (e_i - c/n)² =
// T - c²/n, and σ² = (T - c²/n) / (n - 1).
//
// (1) Σ s_i from Q and E. Let t_k = Q_{k-1} + s_k - Q_k, the rounding
// error of step k; |t_k| <= u Q_k <= u Q (the Q_k never decrease), and
// Σ s_i = Q + Σ t_k. When Q_{k-1} >= s_k, w_k = t_k exactly (Dekker's
// Fast2Sum). Otherwise Q_k >= fl(2 Q_{k-1}) = 2 Q_{k-1}, and w_k is off
// t_k by at most u Q_k (the rounding of Q_{k-1} - Q_k, which is at most Q_k
// in magnitude) plus u |fl(Q_{k-1} - Q_k) + s_k| <= 2u² Q_k. Those steps at
// least double the sum, so their Q_k add up to at most 2Q, and
// |Σ w_k - Σ t_k| <= 2 (1 + 2u) u Q <= 3u Q. Then Σ |w_k| <= (n - 1) u Q +
// 3u Q, and |E - Σ w_k| <= γ(n - 1) (n + 2) u Q. So Σ s_i lies within
//     r = 3u Q + γ(n - 1) (n + 2) u Q
// of Q + E.
//
// (2) T from Σ s_i. d_i = e_i (1 + α_i), |α_i| <= u, and |s_i - d_i²| <=
// u d_i² + η, so (Σ s_i - nη) / (1 + u)³ <= T <= (Σ s_i + nη) / (1 - u)³.
// 1 / (1 - u)³ <= 1 + 4u and 1 / (1 + u)³ >= 1 - 4u.
//
// (3) c from D. |Σ d_i - c| <= u Σ |e_i|, |D - Σ d_i| <= γ(n - 1) Σ |d_i|
// <= γ(n - 1) (1 + u) Σ |e_i|, and Σ |e_i| <= sqrt(n T) (Cauchy-Schwarz).
// So |c| lies within ρ = (u + γ(n - 1) (1 + u)) sqrt(n T) of |D|.
//
// (4) σ² lies from (T_low - (|D| + ρ)² / n) / (n - 1), or 0, to (T_high -
// max(0, |D| - ρ)² / n) / (n - 1).
//
// Evaluating the bounds in doubles: each operation's result rounded to
// nearest is a double next to the exact result, or the exact result; the
// exact result lies between the doubles on either side of it (a double
// beyond it on that side would be nearer), so up() of the rounded value is
// at least the exact value and down() at most. Each bound below is such a
// chain of operations, every one monotone in the bounds it takes, rounded
// outwards: the interval only grows.
//
// Nothing of this costs the passes more than the two sums of the trace.
// On ordinary data the bounds are a few units of the last place of σ apart,
// far inside six decimals; they fail to decide near a rounding boundary, or
// where the passes lost digits.

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
const double unit = std::ldexp(1.0, -53);
// 1 + 4u, 1 - 4u and 1 + 2u, each a double.
const double widen_four = 1.0 + std::ldexp(1.0, -51);
const double narrow_four = 1.0 - std::ldexp(1.0, -51);
const double widen_two = 1.0 + std::ldexp(1.0, -52);

double up(double x) { return std::nextafter(x, infinity); }
double down(double x) { return std::nextafter(x, -infinity); }

}  // namespace

std::optional<deviation_bounds> exact_deviation_bounds(std::uint64_t n, const two_pass_trace& trace) {
    if (n < 2 || n > max_bounded_count) return std::nullopt;
    const double q = trace.squares, e = trace.rounding, d = std::fabs(trace.deviations);
    if (!std::isfinite(trace.mean) || !std::isfinite(q) || !std::isfinite(e) || !std::isfinite(d)) {
        return std::nullopt;
    }
    // Exact: integers below 2^53, and these times powers of two.
    const double count = static_cast<double>(n);
    const double less_one = static_cast<double>(n - 1);
    const double less_one_units = less_one * unit;
    const double count_eta = std::ldexp(count, -1074);  // n 2^-1074 >= nη
    const double gamma = up(less_one_units / down(1.0 - less_one_units));

    // (1)
    const double r = up(up(3.0 * unit * q) + up(up(gamma * ((count + 2.0) * unit)) * q));
    const double sum_high = up(up(up(q + e) + r) + count_eta);
    const double sum_low = down(down(down(q + e) - r) - count_eta);
    // (2)
    const double t_high = up(sum_high * widen_four);
    const double t_low = sum_low > 0.0 ? down(sum_low * narrow_four) : 0.0;
    // (3)
    const double rho = up(up(unit + up(gamma * widen_two)) * up(std::sqrt(up(count * t_high))));
    const double c_low = std::max(0.0, down(d - rho));
    const double c_high = up(d + rho);
    // (4)
    const double w_high = up(t_high - down(down(c_low * c_low) / count));
    const double w_low = std::max(0.0, down(t_low - up(up(c_high * c_high) / count)));
    const double high = up(std::sqrt(up(w_high / less_one)));
    const double low = std::max(0.0, down(std::sqrt(std::max(0.0, down(w_low / less_one)))));
    if (!std::isfinite(high)) return std::nullopt;
    return deviation_bounds{low, high};
}

bool rounds_to(const deviation_bounds& bounds, std::string_view text, unsigned digits) {
    // Rounding to a number of decimals never decreases: whatever lies
    // between the two ends rounds between their texts.
    return text::fixed(bounds.low, digits) == text && text::fixed(bounds.high, digits) == text;
}

std::string lost_digits_note(std::string_view exact) {
    std::string note(program_name);
    note.append(": warning: the computation lost digits on these values; their exact deviation is ")
        .append(exact)
        .append(" (--exact prints it)");
    return note;
}

namespace {

std::string exact_text(const value_chunks& data, unsigned digits) {
    exact_moments moments;
    data.for_each([&moments](values chunk) { moments.add(chunk); });
    return exact_stddev(moments, digits);
}

}  // namespace

result_line checked_stddev(const value_chunks& data, std::uint64_t n, unsigned digits) {
    two_pass_trace trace;
    std::string text;
    try {
        text = text::fixed(stddev_real(data, ml::Number(n), trace), digits);
    } catch (const ml::overflow& e) {
        // The values are finite, or no square would overflow: the exact
        // deviation is a number, never this failure.
        throw noted_failure(e.what(), lost_digits_note(exact_text(data, digits)));
    }
    const std::optional<deviation_bounds> bounds = exact_deviation_bounds(n, trace);
    if (bounds && rounds_to(*bounds, text, digits)) return {text, std::nullopt};
    std::string exact = exact_text(data, digits);
    if (exact == text) return {text, std::nullopt};
    return {text, lost_digits_note(exact)};
}

}  // namespace stddev
