/*
 * Writes an exact_state as one checksummed line of text and parses such a line back into a state.
 * Both directions share the tag, version, flag words and checksum helpers, so a field's form has
 * to change in the writer and the reader together. Reading takes fields off the front of a
 * shrinking view, tests the checksum before it parses any number, and tests the numbers against
 * each other last.
 */
#include "compute/partial_line.hpp"

#include "text/quoting.hpp"

#include <boost/crc.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <ios>
#include <vector>

namespace stddev {

namespace {

using integer = exact_state::integer;

constexpr std::string_view finite_flag = "finite";
constexpr std::string_view nonfinite_flag = "nonfinite";
constexpr std::size_t check_digits = 8;
// A double is below 2^1024, 2^2098 units of 2^-1074.
constexpr unsigned value_bits = 2098;

std::uint32_t check_of(std::string_view text) {
    boost::crc_32_type crc;
    crc.process_bytes(text.data(), text.size());
    return crc.checksum();
}

// The sign is written by hand because cpp_int throws when asked to print a negative number in base
// 16: -255 becomes "-ff".
std::string hex(const integer& v) {
    if (v < 0) return "-" + integer(-v).str(0, std::ios::hex);
    return v.str(0, std::ios::hex);
}

std::string check_text(std::uint32_t check) {
    std::array<char, check_digits> digits{};
    std::uint32_t rest = check;
    // Fills from the last digit back, four bits a step, so leading zeros stay: 0x1a gives
    // "0000001a". The reader finds the field by this fixed width.
    for (std::size_t i = check_digits; i-- > 0; rest >>= 4) digits[i] = "0123456789abcdef"[rest & 0xF];
    return std::string(digits.data(), digits.size());
}

// The next field of `rest`, up to a space or the end; the space is taken
// off `rest` too.
std::string_view next_field(std::string_view& rest) {
    const std::size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return field;
}

// Digits in `alphabet`, with no leading zero but for "0" itself.
bool is_canonical(std::string_view digits, std::string_view alphabet) {
    if (digits.empty() || digits.find_first_not_of(alphabet) != std::string_view::npos) return false;
    return digits.size() == 1 || digits.front() != '0';
}

std::optional<std::uint64_t> read_count(std::string_view digits) {
    if (!is_canonical(digits, "0123456789")) return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

std::optional<integer> read_hex(std::string_view digits, bool may_be_negative) {
    const bool negative = may_be_negative && digits.starts_with('-');
    if (negative) digits.remove_prefix(1);
    if (!is_canonical(digits, "0123456789abcdef") || (negative && digits == "0")) return std::nullopt;
    // The prefix makes cpp_int read base 16; the digits were checked above, so its constructor
    // meets no bad character.
    integer v(std::string("0x").append(digits));
    if (negative) v = -v;
    return v;
}

bool within_bounds(const exact_state& s) {
    if (s.count == 0) return s.sum == 0 && s.squares == 0 && !s.nonfinite;
    const integer n(s.count);
    // Comes before the products below, so that their factors are already limited in size.
    if (abs(s.sum) > n << value_bits || s.squares > n << (2 * value_bits)) return false;
    // exact_stddev takes a root of count * squares - sum^2, which this keeps from being negative:
    // with count 2 and sum 3, squares 5 passes (9 <= 10) and 4 does not (9 > 8).
    return s.sum * s.sum <= n * s.squares;
}

partial_reading refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

}  // namespace

std::string partial_line(const exact_state& state) {
    std::string line(partial_tag);
    line.append(" ").append(partial_version);
    line.append(" ").append(std::to_string(state.count));
    line.append(" ").append(hex(state.sum));
    line.append(" ").append(hex(state.squares));
    line.append(" ").append(state.nonfinite ? nonfinite_flag : finite_flag);
    const std::uint32_t check = check_of(line);
    return line.append(" ").append(check_text(check));
}

partial_reading read_partial_line(std::string_view line) {
    std::string_view rest = line;
    if (next_field(rest) != partial_tag) return refused("not a partial result");
    const std::string_view version = next_field(rest);
    if (version.empty()) return refused("damaged or truncated partial result");
    if (version != partial_version) {
        return refused("unknown version " + quoted_argument(version) + " of a partial result");
    }
    // The fields, then " CHECK" over everything before it.
    const std::size_t checked_tail = check_digits + 1;
    // The length test comes first, since the subtractions after it would wrap on a shorter `rest`.
    // `rest` ends where `line` does, so cutting nine characters off `line` leaves the text that
    // partial_line took the checksum of.
    if (rest.size() < checked_tail || rest[rest.size() - checked_tail] != ' ' ||
        rest.substr(rest.size() - check_digits) != check_text(check_of(line.substr(0, line.size() - checked_tail)))) {
        return refused("damaged or truncated partial result");
    }
    rest.remove_suffix(checked_tail);
    // Each call moves `rest` on by one field, so these statements must keep the order in which
    // partial_line writes.
    const std::optional<std::uint64_t> count = read_count(next_field(rest));
    const std::optional<integer> sum = read_hex(next_field(rest), true);
    const std::optional<integer> squares = read_hex(next_field(rest), false);
    const std::string_view flag = next_field(rest);
    if (!count || !sum || !squares || (flag != finite_flag && flag != nonfinite_flag) || !rest.empty()) {
        return refused("malformed partial result");
    }
    exact_state state{*count, *sum, *squares, flag == nonfinite_flag};
    if (!within_bounds(state)) return refused("partial result out of bounds");
    return {std::move(state), {}};
}

}  // namespace stddev
