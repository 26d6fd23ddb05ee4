/*
 * Checks the text form of a partial result, a count with two exact integer sums, in which states
 * of separately summed values are written, read back and merged. States come from exact_moments,
 * go through partial_line to text and return through read_partial_line, or through
 * partial_line_reader when the text arrives as a stream in pieces. The tests demand an exact round
 * trip, the same state from any split and merge order, and a definite refusal text for each bad
 * line. Generators have fixed seeds, so a failure can be repeated.
 */
#include "compute/exact_moments.hpp"
#include "compute/partial_line.hpp"
#include "compute/partial_merge.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"
#include "trickle_source.hpp"

#include <boost/crc.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <ios>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using stddev::exact_moments;
using stddev::exact_state;
using integer = exact_state::integer;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double max = std::numeric_limits<double>::max();
// The smallest positive double, 2^-1074, is also the unit in which the lines hold sums, so its own
// sum is the integer 1.
constexpr double min_subnormal = std::numeric_limits<double>::denorm_min();

// A refusal is reported as a non-fatal failure with the line and the reason. The empty state then
// stands in, so the caller runs on instead of reading an empty optional.
exact_state read(const std::string& line) {
    const stddev::partial_reading r = stddev::read_partial_line(line);
    EXPECT_TRUE(r.state) << line << ": " << r.refusal;
    return r.state.value_or(exact_state{});
}

exact_state state_of(std::span<const double> values) {
    exact_moments m;
    m.add(values);
    return m.state();
}

// Random values of one of several kinds: the usual, any bits (every
// exponent, subnormals, the largest), the extremes only; now and then an
// infinity or a NaN.
std::vector<double> random_values(std::mt19937_64& gen) {
    // Zero is a possible length, so empty inputs and empty parts are covered too.
    std::vector<double> values(std::uniform_int_distribution<std::size_t>(0, 3000)(gen));
    const auto kind = gen() % 3;
    std::uniform_real_distribution<double> usual(-1000, 1000);
    for (double& x : values) {
        if (kind == 0) {
            x = usual(gen);
        } else if (kind == 1) {
            // Patterns with all exponent bits set are infinities or NaNs and are drawn again, so
            // this kind stays finite until the last step below.
            do x = std::bit_cast<double>(gen());
            while (!std::isfinite(x));
        } else {
            // Huge and tiny values of both signs together make sums cancel and leave bits at both
            // ends of the range, which rounded addition would lose.
            const double extremes[] = {max, -max, min_subnormal, -min_subnormal, 1e-310, 0.0, -0.0, 1e300};
            x = extremes[gen() % std::size(extremes)];
        }
    }
    // The test for empty comes first because the index is taken modulo the size.
    if (!values.empty() && gen() % 4 == 0) values[gen() % values.size()] = gen() % 2 ? nan : -inf;
    return values;
}

TEST(PartialLine, GivesBackTheStateItWasMadeOf) {
    std::mt19937_64 gen(30);
    std::vector<exact_state> states = {
        {},
        state_of(std::vector<double>{1, 3}),
        state_of(std::vector<double>{-max, -max, -max}),
        state_of(std::vector<double>{min_subnormal}),
        state_of(std::vector<double>{inf}),
        // The largest a count can be, with the largest sums it allows.
        {UINT64_MAX, -(integer(UINT64_MAX) << 2098), integer(UINT64_MAX) << 4196, true},
    };
    for (int i = 0; i < 50; ++i) states.push_back(state_of(random_values(gen)));
    for (const exact_state& s : states) {
        const std::string line = stddev::partial_line(s);
        SCOPED_TRACE(line);
        // The reader relies on this limit to tell an overlong line, so the state with the largest
        // count and sums must fit in it as well.
        EXPECT_LE(line.size(), stddev::partial_line_max);
        EXPECT_EQ(read(line), s);
    }
    // Pins the format itself, which a round trip alone would not. In units of 2^-1074 the sum 1 +
    // 3 = 4 is 2^1076 = 16^269, a 1 and 269 zeros. The squares, 1 + 9 = 10, count in units of
    // 2^-2148 = 16^-537, giving a and 537 zeros.
    EXPECT_EQ(stddev::partial_line(state_of(std::vector<double>{1, 3})),
              "stddev-partial 1 2 " + std::string("1") + std::string(269, '0') + " a" + std::string(537, '0') +
                  " finite f3773959");
}

// Any split of any values, each part's line merged with the others in any
// order and tree, gives the whole's state and its printed line.
TEST(PartialLine, MergesOfAnySplitEqualTheWhole) {
    std::mt19937_64 gen(31);
    for (int round = 0; round < 200; ++round) {
        const std::vector<double> values = random_values(gen);
        exact_moments whole;
        whole.add(values);
        std::vector<std::string> lines;
        std::span<const double> rest(values);
        const std::size_t parts = 1 + gen() % 12;
        for (std::size_t p = 0; p < parts; ++p) {
            // The last part takes all that remains, so no value is dropped. An earlier part may
            // take anything from nothing to the whole rest.
            const std::size_t k = p + 1 == parts ? rest.size() : gen() % (rest.size() + 1);
            lines.push_back(stddev::partial_line(state_of(rest.first(k))));
            rest = rest.subspan(k);
        }
        // Merged a few at a time, in a random order, to one line.
        while (lines.size() > 1) {
            std::shuffle(lines.begin(), lines.end(), gen);
            // Takes two to four lines, or what is left. At least two go and one comes back, so the
            // loop ends: 12 lines with k = 4 become 9.
            const std::size_t k = std::min<std::size_t>(lines.size(), 2 + gen() % 3);
            exact_moments merged;
            // Each merge starts from text rather than from a state kept in memory, so every level
            // of the tree goes through writing and reading again.
            for (std::size_t i = 0; i < k; ++i) merged.add(read(lines[i]));
            lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(k));
            lines.push_back(stddev::partial_line(merged.state()));
        }
        exact_moments merged;
        merged.add(read(lines.front()));
        SCOPED_TRACE(values.size());
        EXPECT_EQ(merged.state(), whole.state());
    }
}

// `fields` with the check they need, as partial_line would end them.
std::string checked(const std::string& fields) {
    boost::crc_32_type crc;
    crc.process_bytes(fields.data(), fields.size());
    // Eight hex digits and the terminating null.
    char check[9];
    // Zero padding keeps the check at eight digits even when the checksum has leading zeros. The
    // checksum covers the fields without the space that follows them.
    std::snprintf(check, sizeof check, "%08x", static_cast<unsigned>(crc.checksum()));
    return fields + " " + check;
}

TEST(PartialLine, RefusesEveryKindOfBadLine) {
    const std::string good = stddev::partial_line(state_of(std::vector<double>{1, 3}));
    const std::string one = "stddev-partial 1 ";
    const std::string hex_1 = "1" + std::string(269, '0');  // 1.0 in units
    const std::string not_one = "not a partial result";
    const std::string damaged = "damaged or truncated partial result";
    const std::string malformed = "malformed partial result";
    const std::string bounds = "partial result out of bounds";
    std::string flipped = good;
    // Index 30 falls among the zeros of the first sum, whose digits start at index 19. The line
    // keeps its length and still reads as valid hex, so only the check can give the change away.
    flipped[30] = '1';
    struct row {
        std::string line, refusal;
    };
    // Rows follow the stages of refusal: first word, version, check, form of the fields, bounds.
    // The malformed and out of bounds rows go through checked(), since with a wrong check they
    // would be refused as damaged before their fields mattered. In the last two rows n = 2 and the
    // sums are 3 or -3 and 4, so 9 > 2 * 4 = 8.
    const std::vector<row> rows = {
        {"", not_one},
        {"1.5 2.5", not_one},
        {"stddev-partials 1 2 0 0 finite 00000000", not_one},
        {" " + good, not_one},
        {"stddev-partial 2" + good.substr(16),
         "unknown version " + stddev::quoted_argument("2") + " of a partial result"},
        {"stddev-partial \x1b[1m", "unknown version " + stddev::quoted_argument("\x1b[1m") + " of a partial result"},
        {"stddev-partial", damaged},
        {"stddev-partial ", damaged},
        {good.substr(0, good.size() - 1), damaged},
        {good.substr(0, 100), damaged},
        {good + " ", damaged},
        {good + "0", damaged},
        {flipped, damaged},
        {checked(one + "2 " + hex_1), malformed},
        {checked(one + "2 " + hex_1 + " 1 finite extra"), malformed},
        {checked(one + "2  " + hex_1 + " 1 finite"), malformed},
        {checked(one + "02 " + hex_1 + " 1 finite"), malformed},
        {checked(one + "+2 0 0 finite"), malformed},
        {checked(one + "18446744073709551616 0 0 finite"), malformed},
        {checked(one + "2 0A 100 finite"), malformed},
        {checked(one + "2 01 1 finite"), malformed},
        {checked(one + "2 -0 0 finite"), malformed},
        {checked(one + "2 0 -1 finite"), malformed},
        {checked(one + "2 0 0x1 finite"), malformed},
        {checked(one + "2 0 0 infinite"), malformed},
        {checked(one + "2 0 0 Finite"), malformed},
        {checked(one + "0 1 1 finite"), bounds},
        {checked(one + "0 0 0 nonfinite"), bounds},
        {checked(one + "1 " + (integer(1) << 2098 | 1).str(0, std::ios::hex) + " 0 finite"), bounds},
        {checked(one + "1 0 " + (integer(1) << 4196 | 1).str(0, std::ios::hex) + " finite"), bounds},
        // Sums no real values have: (Σx)² > n Σx².
        {checked(one + "2 3 4 finite"), bounds},
        {checked(one + "2 -3 4 nonfinite"), bounds},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        const stddev::partial_reading reading = stddev::read_partial_line(r.line);
        EXPECT_FALSE(reading.state);
        EXPECT_EQ(reading.refusal, r.refusal);
    }
    // The edges that real values reach are taken.
    for (const std::string& fields : {one + "2 2 2 finite", one + "2 -2 2 nonfinite", one + "0 0 0 finite",
                                      one + "1 -" + (integer(1) << 2098).str(0, std::ios::hex) + " " +
                                          (integer(1) << 4196).str(0, std::ios::hex) + " finite"}) {
        // With 2 2 2 both sides of the inequality are 4, as for two values of one unit each, so
        // equality has to pass. The last line sits exactly on the limits 2^2098 and 2^4196 for one
        // value, where the refused rows are one more.
        SCOPED_TRACE(fields);
        EXPECT_TRUE(stddev::read_partial_line(checked(fields)).state);
    }
}

// The states of the partial lines of `text`, the input "in" handed out
// `piece` bytes at a time, added to `m`.
void merge_into(exact_moments& m, const std::string& text, std::size_t piece) {
    // The callback holds m by reference, and the reader is a temporary that lives only for this
    // one read, so its line and value counts start afresh with each call.
    stddev::partial_line_reader([&m](const exact_state& s) { m.add(s); }).read(trickle(text, piece), "in");
}

TEST(PartialMerge, AddsEveryLineAndNamesTheLineItRefuses) {
    const std::string a = stddev::partial_line(state_of(std::vector<double>{1, 2, inf}));
    const std::string b = stddev::partial_line(state_of(std::vector<double>{-5e-324, 1e308}));
    // Built directly from all five values, so it does not depend on the merging under test.
    const exact_state both = state_of(std::vector<double>{1, 2, inf, -5e-324, 1e308});
    // The count is already at its highest, so any later line with a count above zero must be
    // refused: a adds three values to 2^64 - 1.
    const std::string full = stddev::partial_line({UINT64_MAX, 0, 0, false});
    struct row {
        std::string text, error;  // no error: the text gives `both`
    };
    // One CR before the newline is dropped and a last line needs no newline. With two CRs one
    // stays in the line, which no longer passes as whole. An empty line is not skipped but
    // refused, under its own number.
    const std::vector<row> rows = {
        {a + "\n" + b + "\n", ""},
        {a + "\r\n" + b, ""},
        {b + "\n" + a, ""},
        {"", "in:1: "},  // nothing to add: checked below
        {a + "\n\n" + b + "\n", "in:2: not a partial result"},
        {a + "\n" + b + "\r\r\n", "in:2: damaged or truncated partial result"},
        {a + "\n" + b.substr(0, 700), "in:2: damaged or truncated partial result"},
        {a + "\n" + std::string(100'000, '7') + "\n", "in:2: line too long for a partial result"},
        // The longest line held, its CR left out, then one byte more.
        {std::string(stddev::partial_line_max, '7') + "\r\n", "in:1: not a partial result"},
        {std::string(stddev::partial_line_max + 2, '7') + "\n", "in:1: line too long for a partial result"},
        {full + "\n" + a + "\n", "in:2: count of values beyond 2^64 - 1"},
    };
    for (const row& r : rows) {
        // One byte at a time puts a break at every position, also between CR and newline; 700 cuts
        // inside a partial line; 2^20 exceeds every text here, so each can come in one piece.
        for (std::size_t piece : {std::size_t{1}, std::size_t{700}, std::size_t{1} << 20}) {
            SCOPED_TRACE(r.error + " piece " + std::to_string(piece));
            exact_moments m;
            // Must be asked before the error, because this row's error is not empty and would
            // otherwise lead to the branch that expects a throw.
            if (r.text.empty()) {
                merge_into(m, r.text, piece);
                EXPECT_EQ(m.state(), exact_state{});
            } else if (r.error.empty()) {
                merge_into(m, r.text, piece);
                EXPECT_EQ(m.state(), both);
            } else {
                try {
                    merge_into(m, r.text, piece);
                    // Reached only when nothing was thrown; without it a bad line that was
                    // accepted would pass unnoticed.
                    ADD_FAILURE() << "no error";
                } catch (const stddev::data_error& e) {
                    EXPECT_EQ(std::string(e.what()), r.error);
                }
            }
        }
    }
}

// One reader over the inputs of a merge: lines count from 1 in each, the
// counts of values add up over all of them, and each input is named as
// every name is shown.
TEST(PartialMerge, CountsLinesInEachInputAndValuesOverAll) {
    const std::string a = stddev::partial_line(state_of(std::vector<double>{1, 2}));
    const std::string full = stddev::partial_line({UINT64_MAX, 0, 0, false});
    struct input {
        std::string name, text;
    };
    struct row {
        std::vector<input> inputs;
        std::string error;
    };
    const row rows[] = {
        {{{"a", a + "\n" + a}, {"b", a + "\nx\n"}}, "b:2: not a partial result"},
        {{{"a", full}, {"b", a}}, "b:1: count of values beyond 2^64 - 1"},
        {{{"-", "x"}}, "standard input:1: not a partial result"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.error);
        // Made once per row, outside the loop over inputs, so the count of values carries over
        // from one to the next. The callback discards the states, so the refusal of too large a
        // count has to come from the reader's own total.
        stddev::partial_line_reader reader([](const exact_state&) {});
        try {
            for (const input& i : r.inputs) reader.read(trickle(i.text, 700), i.name);
            ADD_FAILURE() << "no error";
        } catch (const stddev::data_error& e) {
            EXPECT_EQ(std::string(e.what()), r.error);
        }
    }
}

}  // namespace
