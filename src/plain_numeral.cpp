#include "plain_numeral.hpp"

namespace stddev::tokens {

namespace detail {

namespace {

struct digits_seen {
    std::uint64_t w = 0;  // their value (wrapped when more than 19)
    int count = 0;        // how many went into w
};

// Gathers the run of digits at p into `d`, eight at a time, and gives where
// the run ends (at `last` at the latest). Reads eight bytes at a time from
// p, so those after `last` must be readable.
const char* gather(const char* p, const char* last, digits_seen& d) {
    for (;;) {
        const auto room = static_cast<unsigned>(std::min<std::ptrdiff_t>(last - p, 8));
        const unsigned n = std::min(leading_digits(load8(p)), room);
        if (n == 0) return p;
        d.w = d.w * pow10_u64[n] + first_digits(load8(p), n);
        d.count += static_cast<int>(n);
        p += n;
        if (n < 8) return p;
    }
}

}  // namespace

bool plain_shape_unsigned(const char* p, const char* last, bool negative, double& v) {
    // The mantissa: leading zeros, which add nothing, then the digits that
    // count, the point at most once among them.
    const char* const mantissa = p;
    while (p < last && *p == '0') ++p;
    digits_seen d;
    p = gather(p, last, d);
    const char* const point = p;
    int fraction_digits = 0;
    if (p < last && *p == '.') {
        ++p;
        const char* const fraction = p;
        if (d.count == 0) {
            while (p < last && *p == '0') ++p;
        }
        p = gather(p, last, d);
        fraction_digits = static_cast<int>(p - fraction);
    }
    if (point - mantissa + fraction_digits == 0) return false;  // no digit at all
    if (d.count > 19) return false;
    int exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exponent_negative = false;
        if (p < last && (*p == '-' || *p == '+')) exponent_negative = *p++ == '-';
        const char* const exponent_digits = p;
        // Past 99999 the value is zero or infinite whatever the digits: kept
        // there, it stays clear of overflow and out of this method's range.
        for (; p < last && *p >= '0' && *p <= '9'; ++p) {
            if (exponent < 100'000) exponent = exponent * 10 + (*p - '0');
        }
        if (p == exponent_digits) return false;
        if (exponent_negative) exponent = -exponent;
    }
    if (p != last) return false;
    return nearest_double(d.w, exponent - fraction_digits, negative, v);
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
