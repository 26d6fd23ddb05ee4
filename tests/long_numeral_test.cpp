#include "numbers/long_numeral.hpp"

#include "input/decoding_source.hpp"
#include "numbers/number_grammar.hpp"
#include "numbers/token_reader.hpp"
#include "trickle_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using stddev::tokens::long_numeral;
using stddev::tokens::parse_number;
using stddev::tokens::token_reader;

namespace {

// A case of tests/data/long_numerals.txt (tools/gen_long_numerals.py): the
// token, and the bits Python's float() gives it, or nothing.
struct long_case {
    std::string pattern;
    std::string token;
    std::optional<std::uint64_t> bits;
};

// "{TEXT*N}" is N copies of TEXT, "\xNN" a raw byte.
std::string expand(const std::string& pattern) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '{') {
            const std::size_t star = pattern.find('*', i), close = pattern.find('}', i);
            const std::string text = pattern.substr(i + 1, star - i - 1);
            for (int k = std::stoi(pattern.substr(star + 1, close - star - 1)); k > 0; --k) out += text;
            i = close + 1;
        } else if (pattern.compare(i, 2, "\\x") == 0) {
            out += static_cast<char>(std::stoi(pattern.substr(i + 2, 2), nullptr, 16));
            i += 4;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

std::vector<long_case> load_cases() {
    std::ifstream in(TEST_DATA_DIR "/long_numerals.txt");
    std::vector<long_case> cases;
    std::string bits, pattern;
    while (in >> bits >> pattern) {
        std::optional<std::uint64_t> b;
        if (bits != "none") b = std::stoull(bits, nullptr, 16);
        cases.push_back({pattern, expand(pattern), b});
    }
    return cases;
}

std::optional<std::uint64_t> bits_of(std::optional<double> v) {
    if (!v) return std::nullopt;
    return std::bit_cast<std::uint64_t>(*v);
}

std::vector<std::uint64_t> numbers_of(token_reader& reader) {
    std::vector<std::uint64_t> out;
    double v;
    while (reader.next_number(v)) out.push_back(std::bit_cast<std::uint64_t>(v));
    return out;
}

// Between two plain numbers, so that the reader must also find its way
// back to the ordinary tokens after the long one.
std::vector<std::uint64_t> expected_around(const long_case& c) {
    std::vector<std::uint64_t> out{std::bit_cast<std::uint64_t>(1.0)};
    if (c.bits) out.push_back(*c.bits);
    out.push_back(std::bit_cast<std::uint64_t>(2.0));
    return out;
}

TEST(LongNumerals, CasesAreThere) { EXPECT_GT(load_cases().size(), 50u); }

// Held whole, the conversion gives float()'s value.
TEST(LongNumerals, HeldTokenHasPythonsValue) {
    for (const long_case& c : load_cases()) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(bits_of(parse_number(c.token)), c.bits);
    }
}

// Streamed, in blocks far smaller than the token and cut anywhere, the
// same value, and then the tokens after it.
TEST(LongNumerals, StreamedTokenHasTheHeldValue) {
    for (const long_case& c : load_cases()) {
        const std::string text = "1 " + c.token + "\n2";
        for (std::size_t step : {1u, 7u, 100000u}) {
            for (std::size_t block : {128u, 301u}) {
                SCOPED_TRACE(c.pattern + " step " + std::to_string(step) + " block " + std::to_string(block));
                token_reader reader(trickle(text, step), block);
                EXPECT_EQ(numbers_of(reader), expected_around(c));
            }
        }
    }
}

// A held input (a mapped file) streams a token longer than its window the
// same way, releasing the memory behind.
TEST(LongNumerals, HeldInputStreamsPastItsWindow) {
    for (const long_case& c : load_cases()) {
        SCOPED_TRACE(c.pattern);
        std::string text = "1 " + c.token + "\n2";
        std::size_t released = 0;
        token_reader reader(
            std::string_view(text), [&](std::size_t n) { released = n; }, 256);
        EXPECT_EQ(numbers_of(reader), expected_around(c));
        if (c.token.size() > 1000) {
            EXPECT_GT(released, c.token.size() / 2);
        }
    }
}

// The equivalent numeral is short whatever the token's length, and the
// recogniser keeps no more than its digits.
TEST(LongNumerals, EquivalentIsBounded) {
    long_numeral n;
    n.reset();
    n.feed("-0.000");
    const std::string digits(1 << 20, '7');
    for (int i = 0; i < 64; ++i) n.feed(digits);
    n.feed("e-1_0");
    EXPECT_TRUE(n.may_be_number());
    const std::string_view text = n.equivalent();
    EXPECT_LT(text.size(), long_numeral::kept_digits + 20);
    EXPECT_EQ(text.substr(0, 4), "-0.7");
    EXPECT_EQ(bits_of(parse_number(text)),
              bits_of(parse_number("-0.00077777777777777777777777777777777777777777e-10")));
    n.feed("x");
    EXPECT_FALSE(n.may_be_number());
    EXPECT_EQ(n.equivalent(), "");
}

// Zeros of other scripts before the first nonzero digit are leading zeros
// as ASCII ones are: kept as digits, they would push the last ones out.
TEST(LongNumerals, LeadingZerosOfOtherScriptsAreNotKept) {
    std::string zeros;
    for (std::size_t i = 0; i < long_numeral::kept_digits; ++i) zeros += "\u0660";  // ARABIC-INDIC DIGIT ZERO
    const struct {
        std::string token;
        double value;
    } cases[] = {{zeros + "15", 15.0}, {"0." + zeros + "15e900", 1.5e99}};
    for (const auto& c : cases) {
        long_numeral n;
        n.reset();
        n.feed(c.token);
        EXPECT_EQ(bits_of(parse_number(n.equivalent())), bits_of(c.value)) << c.value;
    }
}

}  // namespace
