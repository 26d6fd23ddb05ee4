#include "exact_moments.hpp"

#include <math_lib/math_lib.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>

namespace stddev {

namespace {

using integer = exact_moments::integer;

constexpr std::size_t exponent_fields = 2048;
// The exponent field of infinities and NaNs; their bin only tells that
// there was one.
constexpr unsigned nonfinite_field = 2047;
constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 52) - 1;
// A squared significand is below 2^106, so a bin of squares holds 2^22 of
// them below 2^128.
constexpr std::uint64_t fold_period = std::uint64_t{1} << 22;

__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

integer to_integer(uint128 v) {
    integer r = static_cast<std::uint64_t>(v >> 64);
    r <<= 64;
    r |= static_cast<std::uint64_t>(v);
    return r;
}

integer to_integer(int128 v) {
    // |v| < 2^75: the negation cannot overflow.
    return v < 0 ? integer(-to_integer(static_cast<uint128>(-v))) : to_integer(static_cast<uint128>(v));
}

// The value of a significand in the bin of `field` is significand * 2^(e - 1075)
// with e = max(field, 1): in units of 2^-1074 the significand shifted left
// by e - 1.
unsigned unit_shift(unsigned field) { return field == 0 ? 0 : field - 1; }

}  // namespace

exact_moments::exact_moments() : bins_(exponent_fields) {}

void exact_moments::add(std::span<const double> chunk) {
    bin* const bins = bins_.data();
    while (!chunk.empty()) {
        const std::size_t room = static_cast<std::size_t>(fold_period - in_bins_);
        const std::size_t k = std::min(chunk.size(), room);
        for (double v : chunk.first(k)) {
            const auto bits = std::bit_cast<std::uint64_t>(v);
            const auto field = static_cast<unsigned>(bits >> 52) & 0x7ff;
            // The significand as an integer: the implicit leading bit is
            // there for every field but 0 (zeros and subnormals).
            const std::uint64_t m = (bits & fraction_mask) | (std::uint64_t{field != 0} << 52);
            const std::uint64_t negative = 0 - (bits >> 63);  // all ones or zero
            bins[field].sum += static_cast<std::int64_t>((m ^ negative) - negative);
            bins[field].squares += static_cast<uint128>(m) * m;
        }
        count_ += k;
        in_bins_ += k;
        chunk = chunk.subspan(k);
        if (in_bins_ == fold_period) fold();
    }
}

void exact_moments::clear() {
    std::fill(bins_.begin(), bins_.end(), bin{});
    count_ = 0;
    in_bins_ = 0;
    sum_ = 0;
    squares_ = 0;
    nonfinite_ = false;
}

void exact_moments::fold() {
    for (unsigned field = 0; field < nonfinite_field; ++field) {
        bin& b = bins_[field];
        // No squares means every significand was zero.
        if (b.squares == 0) continue;
        const unsigned shift = unit_shift(field);
        sum_ += to_integer(b.sum) << shift;
        squares_ += to_integer(b.squares) << (2 * shift);
        b = bin{};
    }
    // An infinity's or a NaN's significand is at least 2^52.
    if (bins_[nonfinite_field].squares != 0) nonfinite_ = true;
    bins_[nonfinite_field] = bin{};
    in_bins_ = 0;
}

bool exact_moments::nonfinite() const { return nonfinite_ || bins_[nonfinite_field].squares != 0; }

exact_moments::integer exact_moments::sum() const {
    integer total = sum_;
    for (unsigned field = 0; field < nonfinite_field; ++field) {
        if (bins_[field].sum != 0) total += to_integer(bins_[field].sum) << unit_shift(field);
    }
    return total;
}

exact_moments::integer exact_moments::sum_of_squares() const {
    integer total = squares_;
    for (unsigned field = 0; field < nonfinite_field; ++field) {
        if (bins_[field].squares != 0) total += to_integer(bins_[field].squares) << (2 * unit_shift(field));
    }
    return total;
}

std::string exact_stddev(const exact_moments& moments) {
    const std::uint64_t n = moments.count();
    if (n < 2) throw math_lib::division_by_zero("Division by zero.");
    if (moments.nonfinite()) return "nan";
    // With the sums in units of 2^-1074 and 2^-2148, the variance is
    // (n B - A^2) / (n (n - 1)) in units of 2^-2148. n B - A^2 is n times
    // the sum of squared deviations, never negative.
    const integer a = moments.sum();
    const integer b = moments.sum_of_squares();
    const integer p = integer(n) * b - a * a;
    const integer q = (integer(n) * (n - 1)) << 2148;
    return fixed6_sqrt(p, q);
}

std::string fixed6_sqrt(const integer& p, const integer& q) {
    // r is the root of p / q in millionths: first its floor, the integer
    // root of the floor of p 10^12 / q; then one more when the root lies
    // above r + 1/2, that is when 4 p 10^12 > (2r + 1)^2 q, or exactly on
    // it with r odd.
    const integer scaled = p * integer(1'000'000'000'000);
    integer r = boost::multiprecision::sqrt(integer(scaled / q));
    const integer above = 4 * scaled;
    const integer half = (2 * r + 1) * (2 * r + 1) * q;
    if (above > half || (above == half && bit_test(r, 0))) ++r;
    std::string digits = r.str();
    if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
    digits.insert(digits.size() - 6, 1, '.');
    return digits;
}

}  // namespace stddev
