// Amounts of memory as a command line gives them: "4096", "64M", "1.5GiB",
// "500MB".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace stddev {

// The forms parse_size reads, as a message lists them.
inline constexpr std::string_view size_forms =
    "a number of bytes, or a number and a unit: K, M, G or T (either case, or KiB, MiB, GiB, TiB) "
    "for powers of 1024, KB, MB, GB or TB for powers of 1000";

// The bytes `text` stands for: digits, optionally a decimal point and more
// digits, then optionally a unit: K, M, G or T (either case) for 1024 to
// the first to fourth power, the same followed by "iB" likewise, followed
// by "B" for 1000 to those powers (as GNU's tools read them), or "B" alone
// for bytes. A fraction needs a unit other than "B", and the bytes are
// rounded down. Nothing when the text does not read so or the bytes do not
// fit 64 bits.
std::optional<std::uint64_t> parse_size(std::string_view text);

}  // namespace stddev
