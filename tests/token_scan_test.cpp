#include "numbers/token_scan.hpp"

#include "conversion_suites.hpp"
#include "numbers/number_grammar.hpp"
#include "numbers/token_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using stddev::tokens::can_run;
using stddev::tokens::convert_plain_run;
using stddev::tokens::plain_run;
using stddev::tokens::scan_loop;

namespace {

bool is_ascii_space(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); }

// One call of a loop: where it started and stopped, the bits it gave.
struct run_record {
    std::ptrdiff_t from, to;
    std::vector<std::uint64_t> bits;
    bool operator==(const run_record&) const = default;
};

// The text in memory of its own size, so that a read past its end is one
// the sanitizers see.
struct held_text {
    explicit held_text(std::string_view s) : size(s.size()), bytes(std::make_unique<unsigned char[]>(s.size())) {
        std::copy(s.begin(), s.end(), bytes.get());
    }
    const unsigned char* begin() const { return bytes.get(); }
    const unsigned char* end() const { return bytes.get() + size; }
    std::size_t size;
    std::unique_ptr<unsigned char[]> bytes;
};

// The whole text through one loop, the way the reader goes: a run, then
// past the token that stopped it, to the next ASCII whitespace.
std::vector<run_record> walk(scan_loop loop, const held_text& text, bool final, std::size_t room) {
    std::vector<run_record> records;
    std::vector<double> out(room);
    const unsigned char* p = text.begin();
    while (p < text.end()) {
        const plain_run r = convert_plain_run(loop, p, text.end(), final, out);
        run_record rec{p - text.begin(), r.end - text.begin(), {}};
        for (std::size_t i = 0; i < r.count; ++i) rec.bits.push_back(std::bit_cast<std::uint64_t>(out[i]));
        records.push_back(rec);
        if (r.count != 0) {
            p = r.end;
        } else {
            if (r.end == text.end()) break;
            p = r.end + 1;
            while (p < text.end() && !is_ascii_space(*p)) ++p;
        }
    }
    return records;
}

// The scalar loop's values are those of the tokens it went over.
void expect_values_of_tokens(std::string_view text, const std::vector<run_record>& records) {
    for (const run_record& rec : records) {
        std::vector<std::uint64_t> want;
        stddev::tokens::for_each_token(
            text.substr(static_cast<std::size_t>(rec.from), static_cast<std::size_t>(rec.to - rec.from)),
            [&](std::string_view token) {
                const std::optional<double> v = stddev::tokens::parse_number(token);
                want.push_back(v ? std::bit_cast<std::uint64_t>(*v) : 0xBAD);
            });
        ASSERT_EQ(rec.bits, want) << testing::PrintToString(std::string(text)) << " from " << rec.from;
    }
}

void expect_every_loop_the_same(std::string_view s, bool final, std::size_t room) {
    const held_text text(s);
    const std::vector<run_record> scalar = walk(scan_loop::scalar, text, final, room);
    expect_values_of_tokens(s, scalar);
    for (scan_loop loop : stddev::tokens::vector_loops()) {
        ASSERT_EQ(walk(loop, text, final, room), scalar)
            << testing::PrintToString(std::string(s)) << " loop " << static_cast<int>(loop) << " final " << final
            << " room " << room;
    }
}

TEST(TokenScan, ThisProcessorRunsTheBestLoop) {
    EXPECT_TRUE(can_run(scan_loop::scalar));
    EXPECT_TRUE(can_run(stddev::tokens::best_scan_loop()));
#if defined(__x86_64__)
    EXPECT_TRUE(can_run(scan_loop::sse2));
    EXPECT_NE(stddev::tokens::best_scan_loop(), scan_loop::scalar);
#endif
}

// A loop given by number (as the benchmarks give it) that names none, or a
// vector loop of another processor, is one this processor cannot run.
TEST(TokenScan, NoOtherLoopRuns) {
    EXPECT_FALSE(can_run(static_cast<scan_loop>(3)));
    EXPECT_FALSE(can_run(static_cast<scan_loop>(-1)));
#if !defined(__x86_64__)
    EXPECT_FALSE(can_run(scan_loop::sse2));
    EXPECT_FALSE(can_run(scan_loop::avx2));
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
// The processor's features as __builtin_cpu_supports reads them: the
// compiler's runtime fills this once (libgcc and compiler-rt alike), its
// first word a bit for each feature: AVX2 bit 10, BMI 16, BMI2 17.
extern "C" {
struct cpu_model_view {
    unsigned vendor, type, subtype;
    unsigned features[1];
};
extern cpu_model_view __cpu_model;
}

// A processor without AVX2, BMI or BMI2, as this one seems with that
// feature's bit cleared, cannot run the AVX2 loop; SSE2 it still runs.
TEST(TokenScan, NoAvx2LoopWhereAFeatureItNeedsIsMissing) {
    __builtin_cpu_init();
    if (!can_run(scan_loop::avx2)) GTEST_SKIP() << "this processor runs no AVX2 loop";
    const unsigned saved = __cpu_model.features[0];
    for (const int bit : {10, 16, 17}) {
        __cpu_model.features[0] = saved & ~(1u << bit);
        const bool avx2 = can_run(scan_loop::avx2);
        const bool sse2 = can_run(scan_loop::sse2);
        __cpu_model.features[0] = saved;
        EXPECT_FALSE(avx2) << "feature bit " << bit << " cleared";
        EXPECT_TRUE(sse2) << "feature bit " << bit << " cleared";
    }
}
#endif

// Every length of token at every place in a window and before the end of
// the input: the vector loops must find the same tokens, stop where the
// scalar loop stops, and give the same bits.
TEST(TokenScan, TokensAtEveryOffsetAndLengthAgree) {
    const std::string digits = "31415926535897932384626433832795028841971";
    for (std::size_t length = 1; length <= 42; ++length) {
        std::string numeral = digits.substr(0, length);
        if (length > 2) numeral[length / 3] = '.';
        if (length > 1 && length % 4 == 0) numeral[0] = '-';
        for (std::size_t lead = 0; lead <= 40; lead += (lead < 6 ? 1 : 5)) {
            for (std::size_t trail = 0; trail <= 44; ++trail) {
                const std::string text = std::string(lead, ' ') + numeral + std::string(trail, '\n');
                for (bool final : {true, false}) expect_every_loop_the_same(text, final, 8);
                // A second token straight behind the first, in the same window or the next.
                const std::string two = text + "-2.5e3" + std::string(trail % 9, ' ');
                expect_every_loop_the_same(two, true, 8);
                expect_every_loop_the_same(two, true, 1);
                // Among other numerals, so that the blocks of the vector
                // loops meet it at every place.
                std::string among;
                for (int i = 0; i < 8; ++i) among += "-0.5\n";
                among += text;
                for (int i = 0; i < 28; ++i) among += " 12.5";
                expect_every_loop_the_same(among, true, 8);
            }
        }
    }
}

// Random mixtures of what the fast loop takes and what it leaves, with long
// runs of whitespace, tokens longer than two windows, bytes >= 0x80 next to
// numerals, and little room for values.
TEST(TokenScan, RandomTextsAgree) {
    const char* pieces[] = {"1",
                            "-2.5",
                            "+.5",
                            "5.",
                            "934.8278499648998",
                            "-0.0012345678901234",
                            "1e5",
                            "1.5E-300",
                            "12345678901234567890123456",
                            "0.000000000000000000000000000001",
                            "1e999",
                            "1e-400",
                            "9007199254740993",
                            "x",
                            "nan",
                            "1_0",
                            "--1",
                            "1e",
                            ".",
                            "\xc2\xa0",
                            "\xc2\x85",
                            "\xff",
                            "\xe3\x80\x80",
                            "7\xc2\x85",
                            "\xd9\xa1",
                            "\x01",
                            " ",
                            "\n",
                            "\t\t",
                            "\r\n",
                            "                                        ",
                            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"};
    std::mt19937 rng(99);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t count = rng() % 30;
        for (std::size_t i = 0; i < count; ++i) {
            text += pieces[rng() % std::size(pieces)];
            if (rng() % 3 != 0) text += rng() % 2 ? " " : "\n";
        }
        const std::size_t room = rng() % 2 ? 1000 : 1 + rng() % 5;
        expect_every_loop_the_same(text, rng() % 2 != 0, room);
    }
}

// The numerals of the public conversion suites, one a line, some of them
// longer than a block: every loop gives the values the scalar loop and
// parse_number give.
TEST(TokenScan, ConversionSuitesAgree) {
    std::string text;
    for_each_suite_case([&](const char*, const std::string& numeral, std::uint64_t) {
        text += numeral + "\n";
        return true;
    });
    expect_every_loop_the_same(text, true, 4096);
}

// Through the reader, with blocks of sizes around the windows and the
// converter's reach, so that the vector loops meet the edges of blocks.
TEST(TokenScan, ReaderBlockEdgesChangeNoValue) {
    std::mt19937_64 rng(5);
    std::string text;
    for (int i = 0; i < 4000; ++i) {
        const double v = static_cast<double>(rng() >> 11) * 0x1p-53 * 2000.0 - 1000.0;
        text += std::to_string(v).substr(0, 3 + rng() % 18);
        text += rng() % 7 == 0 ? "   \n" : "\n";
        if (rng() % 50 == 0) text += "x 1_0 \xc2\xa0";
    }
    std::vector<std::uint64_t> want;
    stddev::tokens::for_each_token(text, [&](std::string_view token) {
        if (const std::optional<double> v = stddev::tokens::parse_number(token))
            want.push_back(std::bit_cast<std::uint64_t>(*v));
    });
    for (std::size_t block : {33u, 40u, 41u, 47u, 64u, 97u, 128u, 4096u}) {
        std::size_t pos = 0;
        stddev::tokens::token_reader reader(
            [&](char* buf, std::size_t cap) {
                const std::size_t n = text.copy(buf, std::min(cap, block), pos);
                pos += n;
                return n;
            },
            block);
        std::vector<std::uint64_t> got;
        std::vector<double> out(1000);
        while (const std::size_t n = reader.next_numbers(out)) {
            for (std::size_t i = 0; i < n; ++i) got.push_back(std::bit_cast<std::uint64_t>(out[i]));
        }
        ASSERT_EQ(got, want) << "block " << block;
    }
}

}  // namespace
