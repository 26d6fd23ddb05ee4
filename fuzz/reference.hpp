// Slow, independent references for the token reader and the number
// conversion, used by the fuzz targets as their oracle.
//
// Only the Unicode classes (stddev::unicode::is_space / digit_value) are
// shared with the code under test; they are checked exhaustively against the
// Unicode data elsewhere. The UTF-8 decoding, the splitting, the grammar and
// the conversion are written here again, differently and without shortcuts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_ref {

// One unit of UTF-8 text: a well-formed character, or a maximal subpart of
// an ill-formed sequence (Unicode's recommended replacement unit).
struct unit {
    std::size_t offset;  // in the text
    std::size_t length;  // bytes
    bool valid;
    char32_t cp;  // when valid
};

// The text as a sequence of units, covering every byte once.
std::vector<unit> decode(std::string_view text);

// The tokens of a text: maximal runs of units that are not whitespace
// (an ill-formed unit is never whitespace). Views into `text`.
std::vector<std::string_view> split(std::string_view text);

// The text of a batch input as UTF-8: after a UTF-16 byte order mark
// (FF FE little-endian, FE FF big-endian) the rest decoded pair by pair, a
// lone surrogate or an odd last byte becoming U+FFFD; after a UTF-8 one the
// rest as it is; otherwise the whole input.
std::string batch_text(std::string_view input);

// The lines of an input the way the line reader must give them: a UTF-8 byte
// order mark at the very start dropped, then split at LF, CR LF or lone CR,
// a last line without line end counted.
std::vector<std::string> lines(std::string_view input);

// The parts of a token that the grammar accepts, digits already mapped to
// ASCII and underscores stripped.
struct numeral {
    bool negative = false;
    enum { number, infinity, not_a_number } form = number;
    std::string int_digits, frac_digits, exp_digits;  // ASCII 0-9 only
    bool exp_negative = false;
};

// The token parsed by the grammar rule by rule, or nothing.
std::optional<numeral> parse_grammar(std::string_view token);

// The numeral converted with strtod in the C locale.
double convert_strtod(const numeral& n);

// The numeral converted by exact rational arithmetic: the nearest double,
// ties to even, with subnormals, an infinity past the largest double.
double convert_exact(const numeral& n);

// The reference decision and value: nothing when the token is no number.
// Aborts when strtod and the exact conversion disagree, since the oracle
// itself would then be unsound.
std::optional<double> parse_number(std::string_view token);

// The bytes of `s` for a report: printable ASCII as it is, others as \xHH.
std::string escape(std::string_view s);

// Bits of a double, for reports.
std::string describe(double v);

}  // namespace fuzz_ref
