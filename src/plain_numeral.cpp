#include "plain_numeral.hpp"

#include "numeral_scanner.hpp"

namespace stddev::tokens {

namespace detail {

bool plain_shape_unsigned(const char* p, const char* last, bool negative, double& v) {
    // The grammar is numeral_scanner's; this rung takes its ASCII numerals
    // without underscores, of at most 19 significant digits, gathered as
    // they come.
    numeral_scanner scanner;
    std::uint64_t w = 0;
    int digits = 0;
    for (; p < last; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const int digit = c >= '0' && c <= '9' ? c - '0' : -1;
        switch (scanner.take(c, digit)) {
        case numeral_scanner::role::significant_digit: {
            // The digits after it, to the end of their run, are as
            // significant: taken at once.
            const char* run = p;
            do {
                if (++digits > 19) return false;
                w = w * 10 + static_cast<std::uint64_t>(*run - '0');
                ++run;
            } while (run < last && *run >= '0' && *run <= '9');
            if (run - p > 1) scanner.take_significant_digits(run - p - 1);
            p = run - 1;
            break;
        }
        case numeral_scanner::role::underscore:
        case numeral_scanner::role::invalid: return false;
        default: break;
        }
    }
    if (!scanner.complete()) return false;
    // Past 99999 either way the value is zero or infinite whatever the
    // digits: kept there, the power stays out of this method's range.
    const std::int64_t q = std::clamp<std::int64_t>(scanner.scale() + scanner.exponent() - digits, -100'000, 100'000);
    return nearest_double(w, static_cast<int>(q), negative, v);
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
