#include "compute/exact_moments.hpp"

#include <math_lib/math_lib.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <iterator>

namespace stddev {

namespace {

using integer = exact_moments::integer;

// One bin for each sign and exponent field: the top 12 bits of a double.
constexpr std::size_t bin_count = 4096;
constexpr std::size_t negative_bins = 2048;
// The exponent field of infinities and NaNs; their bins only tell that
// there was one.
constexpr std::size_t nonfinite_field = 2047;
constexpr std::uint64_t implicit_bit = std::uint64_t{1} << 52;
constexpr std::uint64_t fraction_mask = implicit_bit - 1;
// A squared significand is below 2^106, so a bin of squares holds 2^22 of
// them below 2^128.
constexpr std::uint64_t fold_period = std::uint64_t{1} << 22;

__extension__ typedef unsigned __int128 uint128;

// A bin's sum holds the sum of its significands below bit 80 (2^22 of them
// are below 2^75) and how many there were from bit 80 up.
constexpr unsigned count_bit = 80;
constexpr uint128 count_one = uint128{1} << count_bit;
constexpr uint128 significands_mask = count_one - 1;

integer to_integer(uint128 v) {
    const std::uint64_t halves[2] = {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)};
    integer r;
    import_bits(r, std::begin(halves), std::end(halves));
    return r;
}

}  // namespace

exact_moments::exact_moments() : bins_(bin_count) {}

void exact_moments::add(std::span<const double> chunk) {
    bin* const bins = bins_.data();
    while (!chunk.empty()) {
        const std::size_t room = static_cast<std::size_t>(fold_period - in_bins_);
        const std::size_t k = std::min(chunk.size(), room);
        // Unrolled: the loop's own count and branch would be a sixth of it.
#pragma GCC unroll 4
        for (double v : chunk.first(k)) {
            const auto bits = std::bit_cast<std::uint64_t>(v);
            // The sign and the exponent field pick the bin, so that the bin
            // adds magnitudes only.
            const auto index = static_cast<std::size_t>(bits >> 52);
            // The significand as an integer with its implicit leading bit,
            // also for field 0 (zeros and subnormals), which has none:
            // tally() takes it off again by the bin's count, kept in the
            // top bits of its sum. No branch, a carry of a constant.
            const std::uint64_t m = (bits & fraction_mask) | implicit_bit;
            bins[index].sum += count_one | m;
            bins[index].squares += static_cast<uint128>(m) * m;
        }
        count_ += k;
        in_bins_ += k;
        chunk = chunk.subspan(k);
        if (in_bins_ == fold_period) fold();
    }
}

void exact_moments::tally(integer& sum, integer& squares, bool& nonfinite) const {
    for (std::size_t index = 0; index < bin_count; ++index) {
        const bin& b = bins_[index];
        // No squares means no value.
        if (b.squares == 0) continue;
        const std::size_t field = index % negative_bins;
        if (field == nonfinite_field) {
            nonfinite = true;
            continue;
        }
        uint128 significands = b.sum & significands_mask;
        uint128 squared = b.squares;
        if (field == 0) {
            // Each of the c values here had 2^52 added: its sum is c 2^52
            // too high, its squares 2^53 (the true sum) + c 2^104 too high.
            // The true sums fit, so the wrapping arithmetic gives them.
            const uint128 c = b.sum >> count_bit;
            significands -= c << 52;
            squared -= (significands << 53) + (c << 104);
        }
        // A significand in the bin of `field` stands for significand
        // * 2^(e - 1075) with e = max(field, 1): in units of 2^-1074 it is
        // shifted left by e - 1, its square by twice that.
        const auto shift = static_cast<unsigned>(field == 0 ? 0 : field - 1);
        if (index < negative_bins) {
            sum += to_integer(significands) << shift;
        } else {
            sum -= to_integer(significands) << shift;
        }
        squares += to_integer(squared) << (2 * shift);
    }
}

void exact_moments::fold() {
    tally(sum_, squares_, nonfinite_);
    std::fill(bins_.begin(), bins_.end(), bin{});
    in_bins_ = 0;
}

exact_state exact_moments::state() const {
    exact_state s{count_, sum_, squares_, nonfinite_};
    tally(s.sum, s.squares, s.nonfinite);
    return s;
}

void exact_moments::add(const exact_state& s) {
    count_ += s.count;
    sum_ += s.sum;
    squares_ += s.squares;
    nonfinite_ = nonfinite_ || s.nonfinite;
}

std::string exact_stddev(const exact_state& state, unsigned digits) {
    const std::uint64_t n = state.count;
    if (n < 2) throw math_lib::division_by_zero("Division by zero.");
    if (state.nonfinite) return "nan";
    // With the sums in units of 2^-1074 and 2^-2148, the variance is
    // (n B - A^2) / (n (n - 1)) in units of 2^-2148. n B - A^2 is n times
    // the sum of squared deviations, never negative.
    const integer& a = state.sum;
    const integer& b = state.squares;
    const integer p = integer(n) * b - a * a;
    const integer q = (integer(n) * (n - 1)) << 2148;
    return fixed_sqrt(p, q, digits);
}

std::string fixed_sqrt(const integer& p, const integer& q, unsigned digits) {
    // r is the root of p / q in units of 10^-digits: first its floor, the
    // integer root of the floor of p 10^(2 digits) / q; then one more when
    // the root lies above r + 1/2, that is when 4 p 10^(2 digits) >
    // (2r + 1)^2 q, or exactly on it with r odd.
    const integer scaled = p * boost::multiprecision::pow(integer(10), 2 * digits);
    integer r = boost::multiprecision::sqrt(integer(scaled / q));
    const integer above = 4 * scaled;
    const integer half = (2 * r + 1) * (2 * r + 1) * q;
    if (above > half || (above == half && bit_test(r, 0))) ++r;
    std::string text = r.str();
    if (digits == 0) return text;
    if (text.size() <= digits) text.insert(0, digits + 1 - text.size(), '0');
    text.insert(text.size() - digits, 1, '.');
    return text;
}

}  // namespace stddev
