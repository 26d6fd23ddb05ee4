#include "text/text_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace stddev::text {

std::string fixed(double v, unsigned digits) {
    // x86 gives infinity minus infinity the sign bit set; the sign of a NaN
    // means nothing to a reader, so it is never shown.
    if (std::isnan(v)) return "nan";
    // Largest output: sign, 309 integer digits, point, the decimals.
    std::array<char, 311 + max_fixed_digits> buf;
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, static_cast<int>(digits));
    if (ec != std::errc{}) throw std::system_error(std::make_error_code(ec), "fixed");
    return std::string(buf.data(), end);
}

char* shortest(char* out, double v) noexcept {
    if (std::isnan(v)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    // Scientific notation carries the shortest digits and the decimal
    // exponent in one fixed shape, [-]d[.ddd]e(+|-)XX[X], whatever the
    // magnitude; "inf" and "-inf" have no "e". Plain to_chars would pick
    // fixed or scientific by length, which is not the layout wanted here.
    char sci[shortest_max];
    const char* const end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
    const char* p = sci;
    if (*p == '-') *out++ = *p++;
    const char* const e = static_cast<const char*>(std::memchr(p, 'e', static_cast<std::size_t>(end - p)));
    int exp10 = 0;
    if (e != nullptr) {
        for (const char* q = e + 2; q != end; ++q) exp10 = exp10 * 10 + (*q - '0');
        if (e[1] == '-') exp10 = -exp10;
    }
    if (e == nullptr || exp10 < -4 || exp10 > 15) {
        const auto n = static_cast<std::size_t>(end - p);
        std::memcpy(out, p, n);
        return out + n;
    }
    char digits[17];
    std::size_t n = 0;
    digits[n++] = *p;
    if (p + 1 != e) {
        for (const char* q = p + 2; q != e; ++q) digits[n++] = *q;
    }
    if (exp10 < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exp10; --i) *out++ = '0';
        std::memcpy(out, digits, n);
        return out + n;
    }
    const auto whole = static_cast<std::size_t>(exp10) + 1;
    if (n <= whole) {
        std::memcpy(out, digits, n);
        out += n;
        for (std::size_t i = n; i < whole; ++i) *out++ = '0';
        *out++ = '.';
        *out++ = '0';
        return out;
    }
    std::memcpy(out, digits, whole);
    out += whole;
    *out++ = '.';
    std::memcpy(out, digits + whole, n - whole);
    return out + (n - whole);
}

std::string shortest(double v) {
    char buf[shortest_max];
    return std::string(buf, shortest(buf, v));
}

}  // namespace stddev::text
