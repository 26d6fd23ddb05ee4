#include "app/byte_size.hpp"

#include <limits>

namespace stddev {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The power of the unit letter: K 1, M 2, G 3, T 4; 0 for anything else.
int unit_power(char c) {
    switch (c) {
    case 'K':
    case 'k': return 1;
    case 'M':
    case 'm': return 2;
    case 'G':
    case 'g': return 3;
    case 'T':
    case 't': return 4;
    default: return 0;
    }
}

// The unit `suffix` stands for; nothing when it is none.
std::optional<std::uint64_t> unit_of(std::string_view suffix) {
    if (suffix.empty()) return 1;
    if (suffix == "B") return 1;
    const int power = unit_power(suffix.front());
    if (power == 0) return std::nullopt;
    suffix.remove_prefix(1);
    std::uint64_t base = 0;
    if (suffix.empty() || suffix == "iB") {
        base = 1024;
    } else if (suffix == "B") {
        base = 1000;
    } else {
        return std::nullopt;
    }
    std::uint64_t unit = 1;
    for (int i = 0; i < power; ++i) unit *= base;
    return unit;
}

}  // namespace

std::optional<std::uint64_t> parse_size(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_digit(text[at])) ++at;
    const std::string_view whole = text.substr(0, at);
    std::string_view fraction;
    if (at < text.size() && text[at] == '.') {
        const std::size_t from = ++at;
        while (at < text.size() && is_digit(text[at])) ++at;
        fraction = text.substr(from, at - from);
        if (fraction.empty()) return std::nullopt;
    }
    if (whole.empty()) return std::nullopt;
    const std::string_view suffix = text.substr(at);
    const std::optional<std::uint64_t> unit = unit_of(suffix);
    if (!unit) return std::nullopt;
    if (!fraction.empty() && (*unit == 1)) return std::nullopt;

    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t n = 0;
    for (char c : whole) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (n > (max - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    if (n > max / *unit) return std::nullopt;
    n *= *unit;
    // floor(0.d1 d2 ... dk * unit), from the last digit to the first:
    // floor((d + floor(y)) / 10) is floor((d + y) / 10) for a whole d, so
    // each step stays exact and below the unit.
    std::uint64_t part = 0;
    for (auto c = fraction.rbegin(); c != fraction.rend(); ++c) {
        part = (static_cast<std::uint64_t>(*c - '0') * *unit + part) / 10;
    }
    if (n > max - part) return std::nullopt;
    return n + part;
}

}  // namespace stddev
