#include "input/decoding_source.hpp"
#include "trickle_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using stddev::tokens::decoding_source;

namespace {

std::string decoded(const std::string& raw, std::size_t step, std::size_t cap) {
    stddev::tokens::block_source text = decoding_source(trickle(raw, step));
    std::string out, buf(cap, '\0');
    while (std::size_t n = text(buf.data(), cap)) {
        EXPECT_LE(n, cap);
        out.append(buf, 0, n);
    }
    return out;
}

// UTF-16 of a compiler literal, in either byte order.
std::string utf16(std::u16string_view units, bool little) {
    std::string out;
    for (char16_t u : units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += little ? lo : hi;
        out += little ? hi : lo;
    }
    return out;
}

TEST(DecodingSource, ByTheByteOrderMark) {
    // clang-format off
    const struct {
        std::string raw;
        std::string text;
    } cases[] = {
        // No mark: UTF-8 as it comes, invalid bytes and all.
        {"", ""},
        {"1 2\n", "1 2\n"},
        {"\xff" "1 \xfe\xff", "\xff" "1 \xfe\xff"},
        {"1 \xef\xbb\xbf" "2", "1 \xef\xbb\xbf" "2"},  // a mark past the start is a character
        {"\xef\xbb", "\xef\xbb"},                      // part of a mark
        {"\xef\xbb" "1", "\xef\xbb" "1"},
        {"\xfe", "\xfe"},
        // A UTF-8 mark is skipped, once.
        {"\xef\xbb\xbf", ""},
        {"\xef\xbb\xbf" "1 2", "1 2"},
        {"\xef\xbb\xbf\xef\xbb\xbf" "1", "\xef\xbb\xbf" "1"},
        // UTF-16, both orders.
        {"\xff\xfe", ""},
        {"\xfe\xff", ""},
        {"\xff\xfe" + utf16(u"1 3\r\n", true), "1 3\r\n"},
        {"\xfe\xff" + utf16(u"1 3\r\n", false), "1 3\r\n"},
        {"\xff\xfe" + utf16(u"\u0661\u3000\u00e9\uffff\U0001D7CF", true), "\u0661\u3000\u00e9\uffff\U0001D7CF"},
        {"\xfe\xff" + utf16(u"\U0010FFFF-\U00010000", false), "\U0010FFFF-\U00010000"},
        {"\xff\xfe" + utf16(u"\ufeff" "1", true), "\ufeff" "1"},  // a second mark is a character
        // Invalid UTF-16: each lone surrogate and an odd last byte is U+FFFD.
        {"\xff\xfe" + utf16(u"1\xd800 2", true), "1\ufffd 2"},          // high, then no low
        {"\xff\xfe" + utf16(u"1\xdc00\xdc00", true), "1\ufffd\ufffd"},  // lone lows
        {"\xfe\xff" + utf16(u"\xdfff\xdbff\xdfff", false), "\ufffd\U0010FFFF"},  // the last low
        {"\xfe\xff" + utf16(u"\xd800\xd800\xdc00", false), "\ufffd\U00010000"},
        {"\xff\xfe" + utf16(u"\xdbff\ue000", true), "\ufffd\ue000"},              // high, then past the lows
        {"\xff\xfe" + utf16(u"1\xd83d", true), "1\ufffd"},              // high at the end
        {"\xff\xfe" + utf16(u"12", true) + "3", "12\ufffd"},            // odd last byte
        {"\xff\xfe" + utf16(u"\xd83d", true) + "3", "\ufffd\ufffd"},
        {std::string("\xfe\xff\x00", 3), "\ufffd"},
    };
    // clang-format on
    for (const auto& c : cases) {
        for (std::size_t step : {1u, 2u, 3u, 1000u}) {
            for (std::size_t cap : {1u, 2u, 5u, 4096u}) {
                SCOPED_TRACE(testing::PrintToString(c.raw) + " step " + std::to_string(step) + " cap " +
                             std::to_string(cap));
                EXPECT_EQ(decoded(c.raw, step, cap), c.text);
            }
        }
    }
}

// Past the raw blocks it reads at a time, nothing lost or doubled.
TEST(DecodingSource, LongUtf16Text) {
    std::u16string units;
    std::string text;
    for (int i = 0; units.size() < 300000; ++i) {
        units += u"12 \u0661\U0001D7CF\n";
        text += "12 \u0661\U0001D7CF\n";
    }
    EXPECT_EQ(decoded("\xff\xfe" + utf16(units, true), 1 << 20, 1 << 20), text);
    EXPECT_EQ(decoded("\xfe\xff" + utf16(units, false), 4093, 1000), text);
}

// A slow pipe: what has come is handed out before the source is asked again.
TEST(DecodingSource, GivesWhatItHasBeforeReadingOn) {
    const std::string first = "\xff\xfe" + utf16(u"1\n", true);
    std::size_t at = 0;
    stddev::tokens::block_source text = decoding_source([&](char* buf, std::size_t cap) -> std::size_t {
        if (at == first.size()) {
            ADD_FAILURE() << "read on before handing out";
            return 0;
        }
        const std::size_t n = first.copy(buf, cap, at);
        at += n;
        return n;
    });
    char buf[64];
    EXPECT_EQ(std::string(buf, text(buf, sizeof buf)), "1\n");
}

}  // namespace
