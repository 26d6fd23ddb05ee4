#include "numbers/plain_numeral.hpp"

#include "numbers/numeral_scanner.hpp"

namespace stddev::tokens {

namespace detail {

namespace {

// The significant digits of a numeral, as they are gathered.
struct significant_digits {
    std::uint64_t w = 0;  // their value (wrapped when more than 19)
    int count = 0;        // how many went into w
};

// Gathers the run of digits at p into `d`, eight at a time, and gives where
// the run ends (at `last` at the latest). Reads eight bytes at a time from
// p, so those after `last` must be readable.
[[gnu::always_inline]] inline const char* gather(const char* p, const char* last, significant_digits& d) {
    // A single digit, as before the point in scientific notation: no
    // need for the eight.
    if (p + 1 == last || static_cast<unsigned char>(p[1] - '0') > 9) {
        d.w = d.w * 10 + static_cast<std::uint64_t>(*p - '0');
        ++d.count;
        return p + 1;
    }
    for (;;) {
        const auto room = static_cast<unsigned>(std::min<std::ptrdiff_t>(last - p, 8));
        const std::uint64_t bytes = load8(p);
        const unsigned n = std::min(leading_digits(bytes), room);
        if (n == 0) return p;
        d.w = d.w * pow10_u64[n] + first_digits(bytes, n);
        d.count += static_cast<int>(n);
        p += n;
        if (n < 8) return p;
    }
}

}  // namespace

bool plain_shape_unsigned(const char* p, const char* last, bool negative, double& v) {
    // The grammar is numeral_scanner's; this rung takes its ASCII numerals
    // without underscores, of at most 19 significant digits, gathered eight
    // at a time.
    numeral_scanner scanner;
    significant_digits d;
    if (!scanner.take_plain_ascii(p, last, [&](const char* run) { return gather(run, last, d); })) return false;
    if (!scanner.complete() || d.count > 19) return false;
    // Past 99999 either way the value is zero or infinite whatever the
    // digits: kept there, the power stays out of this method's range.
    const std::int64_t q = std::clamp<std::int64_t>(scanner.scale() + scanner.exponent() - d.count, -100'000, 100'000);
    return nearest_double(d.w, static_cast<int>(q), negative, v);
}

}  // namespace detail

bool plain_shape_unpadded(const char* first, const char* last, double& v) {
    const auto length = static_cast<std::size_t>(last - first);
    if (length > plain_numeral_max_length) return false;
    char padded[plain_numeral_max_length + plain_numeral_padding] = {};
    std::memcpy(padded, first, length);
    return plain_shape(padded, padded + length, v);
}

}  // namespace stddev::tokens
