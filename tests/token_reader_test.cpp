#include "numbers/token_reader.hpp"

#include "input/decoding_source.hpp"
#include "input/line_reader.hpp"
#include "numbers/number_grammar.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"
#include "text/utf8.hpp"
#include "trickle_source.hpp"
#include "conversion_suites.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using stddev::tokens::for_each_token;
using stddev::tokens::line_reader;
using stddev::tokens::parse_number;
using stddev::tokens::strip;
using stddev::tokens::token_reader;

namespace {

// A name or token as the messages quote it on this platform.
std::string q(const std::string& text) { return stddev::quoted_argument(text); }

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// Each value is compared by its bits, so the expectations are exact, the
// sign of zero included.
struct accepted_case {
    const char* token;
    double value;
};

const double inf = std::numeric_limits<double>::infinity();
const double min_subnormal = std::numeric_limits<double>::denorm_min();

TEST(ParseNumber, AcceptsEveryFormOfTheGrammar) {
    // clang-format off
    const accepted_case cases[] = {
        // numerals
        {"5", 5.0}, {"5.", 5.0}, {".5", 0.5}, {"0.5", 0.5}, {"+7", 7.0}, {"-7", -7.0},
        {"2E3", 2000.0}, {"2e3", 2000.0}, {"2e+3", 2000.0}, {"2e-3", 0.002}, {"5.e1", 50.0}, {".5e1", 5.0},
        {"007", 7.0}, {"-0", -0.0}, {"+0", 0.0}, {"0e0", 0.0}, {"-.0", -0.0},
        // underscores between two digits, in every run
        {"1_000", 1000.0}, {"1_0_0", 100.0}, {"0.1_5", 0.15}, {"1e1_0", 1e10}, {"-1_000.000_1", -1000.0001},
        // words
        {"inf", inf}, {"INF", inf}, {"iNf", inf}, {"+inf", inf}, {"-Infinity", -inf}, {"INFINITY", inf},
        // digits of other scripts, with the value of the same digit
        {"\u0661\u0662", 12.0},                    // Arabic-Indic
        {"\u0967.\u096b", 1.5},                    // Devanagari with an ASCII point
        {"\uff11\uff10\uff10", 100.0},             // fullwidth
        {"-\U0001D7CF\U0001D7CE", -10.0},          // mathematical bold
        {"1_\u0660\u0660", 100.0},                 // underscore before a non-ASCII digit
        {"1e\uff12", 100.0},                       // exponent digit of another script
        // range ends
        {"1e999", inf}, {"-1e999", -inf}, {"1e-400", 0.0}, {"-1e-400", -0.0},
        {"2.4703282292062327e-324", 0.0}, {"2.4703282292062328e-324", min_subnormal},
        {"4.9e-324", min_subnormal}, {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", inf}, {"0.000000001e317", 1e308}, {"1000e-327", 0.0}, {"1000e-326", 2 * min_subnormal},
        {"1e99999999999999999999999", inf}, {"1e-99999999999999999999999", 0.0},
        {"0e99999999999999999999999", 0.0}, {"1_0e-9999", 0.0}, {"\u0661e999", inf},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        std::optional<double> v = parse_number(c.token);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(bits(*v), bits(c.value));
    }
}

// The value general_numeral gives a numeral that the conversion reports as
// out of range (the fast_float of Debian 12 reports none: it gives the
// infinity or zero itself), told apart by the magnitude alone.
TEST(ParseNumber, OutOfRangeNumeralsGiveAnInfinityOrZero) {
    const std::string zeros(400, '0');
    // clang-format off
    const accepted_case cases[] = {
        {"1e309", inf}, {"-1e309", -inf}, {"1e-400", 0.0}, {"-1e-400", -0.0},
        {"999e307", inf}, {"15.25E+400", inf}, {"1.5e-400", 0.0}, {"000123.5e-330", 0.0},
        {"1e99999999999999999999999", inf}, {"-1e-99999999999999999999999", -0.0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(bits(stddev::tokens::detail::out_of_range_value(c.token)), bits(c.value));
    }
    // The position of the first significant digit counts, not the exponent
    // alone: 1e390 and 1e-391.
    EXPECT_EQ(bits(stddev::tokens::detail::out_of_range_value("1" + zeros + "e-10")), bits(inf));
    EXPECT_EQ(bits(stddev::tokens::detail::out_of_range_value("0." + zeros + "1e10")), bits(0.0));
    EXPECT_EQ(bits(stddev::tokens::detail::out_of_range_value("-0." + zeros + "1e10")), bits(-0.0));
}

TEST(ParseNumber, NanWordsGiveNan) {
    for (const char* token : {"nan", "NaN", "NAN", "+nan", "-nan"}) {
        SCOPED_TRACE(token);
        std::optional<double> v = parse_number(token);
        ASSERT_TRUE(v.has_value());
        EXPECT_TRUE(std::isnan(*v));
    }
}

TEST(ParseNumber, RejectsWhatTheGrammarDoesNot) {
    // clang-format off
    const char* cases[] = {
        "", "+", "-", ".", "+.", "e5", "E5", ".e5", "1e", "1e+", "1e-", "1e+-5", "1.2.3", "1e5.5", "1e5e5",
        "+-1", "-+1", "--1", "++1", "1-", "1+", "1+2",                         // signs
        "0x10", "0b1", "1,5", "1,000", "1d", "1f", "5kg", "1.5x", "x1",        // other forms
        "nan(1)", "nanq", "-nan1", "infinit", "infinityy", "in", "na", "i",    // words
        "_1", "1_", "1__0", "1_.5", "1._5", "_.5", "1e_5", "1_e5", "1e5_", ".5_", "_",  // underscores
        "\u0661_", "1\u00b2", "\u2460", "\uff0e5",                             // not decimal digits
        "\xe2\x80", "1\xff", "\xc0\xb1", "1\xed\xa0\x80", "\xf4\x90\x80\x80", "\xef\xbb\xbf\x31",
    };
    // clang-format on
    for (const char* token : cases) {
        SCOPED_TRACE(token);
        EXPECT_FALSE(parse_number(token).has_value());
    }
}

// Every case of the public conversion suites must give the exact bits.
TEST(ParseNumber, HardCasesFromConversionSuites) {
    std::size_t checked = 0;
    for_each_suite_case([&](const char* name, const std::string& text, std::uint64_t want) {
        const std::optional<double> v = parse_number(text);
        EXPECT_TRUE(v.has_value()) << name << ": " << text;
        if (!v) return false;
        ++checked;
        EXPECT_EQ(bits(*v), want) << name << ": " << text;
        return bits(*v) == want;
    });
    EXPECT_GT(checked, 0u);
}

std::vector<std::string> tokens_of(std::string_view text) {
    std::vector<std::string> out;
    for_each_token(text, [&](std::string_view t) { out.emplace_back(t); });
    return out;
}

using strings = std::vector<std::string>;

TEST(Tokens, SplitAtEveryKindOfWhitespace) {
    const char* spaces[] = {" ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\x1c",
                            "\x1d",   "\x1e",   "\x1f",   "\u0085", "\u00a0", "\u1680", "\u2000",
                            "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000", " \r\n\t "};
    for (const char* s : spaces) {
        SCOPED_TRACE(testing::PrintToString(std::string(s)));
        EXPECT_EQ(tokens_of(std::string("1") + s + "2" + s), (strings{"1", "2"}));
    }
    // Not whitespace: zero width space, byte order mark, NUL, DEL.
    for (const char* s : {"\u200b", "\ufeff", "\x7f"}) {
        EXPECT_EQ(tokens_of(std::string("1") + s + "2"), (strings{std::string("1") + s + "2"}));
    }
    EXPECT_EQ(tokens_of(std::string("1\0"
                                    "2",
                                    3)),
              (strings{std::string("1\0"
                                   "2",
                                   3)}));
    EXPECT_EQ(tokens_of(""), strings{});
    EXPECT_EQ(tokens_of(" \u3000 "), strings{});
}

// Encoding at each boundary of the sequence lengths, against the compiler's
// own UTF-8 literals, and back through the decoder.
TEST(Utf8, AppendGivesEachLengthsBytes) {
    const struct {
        char32_t cp;
        std::string bytes;
    } cases[] = {
        {U'\u0000', std::string(1, '\0')},
        {U'\u007f', "\x7f"},
        {U'\u0080', "\u0080"},
        {U'\u07ff', "\u07ff"},
        {U'\u0800', "\u0800"},
        {U'\ufffd', "\ufffd"},
        {U'\uffff', "\uffff"},
        {U'\U00010000', "\U00010000"},
        {U'\U0010ffff', "\U0010ffff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.cp));
        std::string out = "x";
        stddev::utf8::append(out, c.cp);
        EXPECT_EQ(out, "x" + c.bytes);
        const auto p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const stddev::utf8::decoded d = stddev::utf8::decode(p, p + c.bytes.size());
        EXPECT_TRUE(d.valid);
        EXPECT_EQ(d.cp, c.cp);
        EXPECT_EQ(d.len, c.bytes.size());
    }
}

// Every scalar value: its bytes have the length of its range, and the
// decoder gives the same value back from exactly them.
TEST(Utf8, EveryCodePointRoundTrips) {
    std::string out;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        out.clear();
        stddev::utf8::append(out, c);
        const std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        const auto p = reinterpret_cast<const unsigned char*>(out.data());
        const stddev::utf8::decoded d = stddev::utf8::decode(p, p + out.size());
        if (out.size() != length || !d.valid || d.cp != c || d.len != length) {
            FAIL() << "U+" << std::hex << static_cast<std::uint32_t>(c) << ": " << out.size() << " bytes, decoded "
                   << static_cast<std::uint32_t>(d.cp) << " from " << d.len;
        }
    }
}

TEST(Tokens, InvalidUtf8NeverSwallowsANeighbour) {
    struct {
        const char* text;
        strings expected;
    } cases[] = {
        {"1 \xe2\x80 2 3", {"1", "\xe2\x80", "2", "3"}},  // truncated before a space
        {"1 \xe2\x80", {"1", "\xe2\x80"}},                // truncated at the end
        {"\xe2\x80\xa8", {}},                             // whereas complete it is U+2028
        {"1\xc2 2", {"1\xc2", "2"}},                      // a lead byte before ASCII space
        {"1\xc2\xa0"
         "2",
         {"1", "2"}},  // U+00A0
        {"1\xc2\xc2\xa0"
         "2",
         {"1\xc2", "2"}},                                   // the invalid byte stops before NBSP
        {"\xe0\x80\x80 1", {"\xe0\x80\x80", "1"}},          // overlong
        {"\xed\xa0\x80 1", {"\xed\xa0\x80", "1"}},          // surrogate
        {"\xf4\x90\x80\x80 1", {"\xf4\x90\x80\x80", "1"}},  // above U+10FFFF
        {"\xf5\xff 1", {"\xf5\xff", "1"}},
        {"\x80\x80\xe3\x80\x80"
         "1",
         {"\x80\x80", "1"}},  // stray continuations, then U+3000
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(tokens_of(c.text), c.expected);
    }
}

TEST(Tokens, StripTakesWhitespaceOffBothEnds) {
    EXPECT_EQ(strip("  exit \t"), "exit");
    EXPECT_EQ(strip("\u3000 1 2 \u2029"), "1 2");
    EXPECT_EQ(strip(" \r\n"), "");
    EXPECT_EQ(strip("x"), "x");
}

// The values the reader gives, their bits (NaN as 1), read `step` bytes
// at a time through a window of `block` bytes.
std::vector<std::uint64_t> numbers_read(const std::string& text, std::size_t step, std::size_t block) {
    token_reader reader(trickle(text, step), block);
    std::vector<std::uint64_t> got;
    double v;
    while (reader.next_number(v)) got.push_back(std::isnan(v) ? 1 : bits(v));
    return got;
}

// The values of the tokens of the whole text, as numbers_read gives them.
std::vector<std::uint64_t> numbers_of_tokens(const std::string& text) {
    std::vector<std::uint64_t> out;
    for (const std::string& t : tokens_of(text)) {
        if (auto v = parse_number(t)) out.push_back(std::isnan(*v) ? 1 : bits(*v));
    }
    return out;
}

// Block edges must not change the numbers: a token or a multibyte
// character cut by the end of a block continues in the next.
TEST(TokenReader, BlockEdgesChangeNothing) {
    const char* pieces[] = {"1",      "22",       "-3.5e+7", " ", "\n",    "\r\n",   "\u3000",          "\u00a0",
                            "\u0661", "\xe2\x80", "\xff",    "x", "1_000", "\u2028", "\xf0\x9f\x98\x80"};
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        std::size_t count = rng() % 40;
        for (std::size_t i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
        const std::vector<std::uint64_t> expected = numbers_of_tokens(text);
        for (std::size_t step : {1u, 2u, 3u, 5u, 1000u}) {
            ASSERT_EQ(numbers_read(text, step, 128), expected) << testing::PrintToString(text) << " step " << step;
        }
    }
}

// next_number takes a shortcut for plain numerals; it must give exactly the
// numbers that parse_number gives the tokens, wherever the blocks end.
TEST(TokenReader, NextNumberAgreesWithTokensAndParse) {
    const char* pieces[] = {"1", "-2.5", "+.5", "5.", "1e", "1e5", "-", "+", "--1", "+-1", "1.5.3", "1e999", "-1e-400",
                            "nan(1)", "-nan", "inf", "1_0", "0x1", "1x", "\u0661", "\u00a0", " ", "\n", "\xe2\x80",
                            "\xef\xbb\xbf", "123456789012345678901234567890", ".", "e5",
                            // Where the shortcut over ASCII numerals meets decoded characters:
                            // whitespace (NEL, ideographic space) or a digit of another script
                            // straight after ASCII digits.
                            "\u0085", "\u3000", "12\u0663", "7\u0085"};
    std::mt19937 rng(777);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        std::size_t count = rng() % 12;
        for (std::size_t i = 0; i < count; ++i) {
            text += pieces[rng() % std::size(pieces)];
            if (rng() % 2) text += ' ';
        }
        const std::vector<std::uint64_t> expected = numbers_of_tokens(text);
        for (std::size_t step : {1u, 3u, 1000u}) {
            for (std::size_t block : {128u, 129u, 200u}) {
                ASSERT_EQ(numbers_read(text, step, block), expected)
                    << testing::PrintToString(text) << " step " << step << " block " << block;
            }
        }
    }
}

// The values of a whole input, as the driver takes them.
std::vector<double> all_numbers(token_reader& reader) {
    std::vector<double> out, part(1 << 16);
    while (std::size_t n = reader.next_numbers(part))
        out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// A held input (a mapped file) gives the values a block source gives, and
// is released only behind the reading: released bytes are spoilt here, as
// their pages could be, and must not change a value.
TEST(TokenReader, HeldInputReleasesOnlyWhatIsRead) {
    std::string text =
        "\xef\xbb\xbf"
        "1 x \u0661";
    while (text.size() < (std::size_t{40} << 20)) text += "-2.5\n1e3 ";
    text += "9";
    token_reader blocks(stddev::tokens::decoding_source(trickle(text, 1 << 16)));
    const std::vector<double> expected = all_numbers(blocks);
    std::size_t released = 0;
    token_reader held(std::string_view(text), [&](std::size_t n) {
        ASSERT_GE(n, released);
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(released), text.begin() + static_cast<std::ptrdiff_t>(n),
                  'x');
        released = n;
    });
    EXPECT_EQ(all_numbers(held), expected);
    EXPECT_GE(released, std::size_t{32} << 20);
}

TEST(TokenReader, TokenLongerThanManyBlocks) {
    const std::string big(100000, '7');
    EXPECT_EQ(numbers_read("1 " + big + " 2", 4096, 128), (std::vector<std::uint64_t>{bits(1), bits(inf), bits(2)}));
}

strings lines_of(std::string text, std::size_t step) {
    line_reader reader(trickle(std::move(text), step));
    strings out;
    std::string line;
    while (reader.next(line)) out.push_back(line);
    return out;
}

// With refuse_non_numbers the first token that is not a number ends the
// reading, named with its line however the blocks cut the line ends.
TEST(TokenReader, RefusesATokenNamingItsLine) {
    const std::string long_word = std::string(300, '7') + "x";
    struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"1 2\n3\r\n4\r5 x 6\n", "in.txt:4: " + q("x") + " is not a number"},
        {"\r\n\r\n\n\r\r1,5", "in.txt:6: " + q("1,5") + " is not a number"},
        {"1\n\n" + long_word + "\n",
         "in.txt:3: " + q("7777777777777777777777777777777777777777") + "... is not a number"},
        {"1 2\n3\r\n", ""},
    };
    for (const auto& c : cases) {
        auto refusal = [&](token_reader reader) {
            reader.refuse_non_numbers("in.txt");
            std::vector<double> out(3);
            try {
                while (reader.next_numbers(out) > 0) {}
            } catch (const stddev::data_error& e) {
                return std::string(e.what());
            }
            return std::string();
        };
        const std::string& expected = c.message;
        for (std::size_t block : {1u, 2u, 3u, 64u, 1u << 16}) {
            SCOPED_TRACE(testing::PrintToString(c.text) + " block " + std::to_string(block));
            EXPECT_EQ(refusal(token_reader(trickle(c.text, 2), block)), expected);
            // What is released is not read again: it reads as line ends.
            std::string held = c.text;
            auto poison = [&held](std::size_t n) { std::fill_n(held.begin(), n, '\n'); };
            EXPECT_EQ(refusal(token_reader(held, poison, block)), expected);
        }
    }
}

TEST(LineReader, EveryLineEndEndsALine) {
    struct {
        const char* text;
        strings expected;
    } cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"last", {"last"}},
        {"\xef\xbb\xbf"
         "1 2\n",
         {"1 2"}},
    };
    for (const auto& c : cases) {
        for (std::size_t step : {1u, 2u, 100u}) {
            SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " step " + std::to_string(step));
            EXPECT_EQ(lines_of(c.text, step), c.expected);
        }
    }
}

// At a terminal each read gives one line: a line must be handed out without
// waiting for more input.
TEST(LineReader, GivesALineWithoutReadingAhead) {
    int reads = 0;
    line_reader reader([&](char* buf, std::size_t) -> std::size_t {
        ++reads;
        if (reads == 1) {
            buf[0] = '1';
            buf[1] = '\n';
            return 2;
        }
        ADD_FAILURE() << "read past the first line";
        return 0;
    });
    std::string line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "1");
    EXPECT_EQ(reads, 1);
}

}  // namespace
