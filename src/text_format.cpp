#include "text_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace stddev::text {

std::string fixed6(double v) {
    // x86 gives infinity minus infinity the sign bit set; the sign of a NaN
    // means nothing to a reader, so it is never shown.
    if (std::isnan(v)) return "nan";
    // Largest output: sign, 309 integer digits, point, six decimals.
    std::array<char, 320> buf;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 6);
    if (ec != std::errc{}) throw std::system_error(std::make_error_code(ec), "fixed6");
    return std::string(buf.data(), end);
}

}  // namespace stddev::text
