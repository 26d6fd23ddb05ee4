// Differential fuzzing of the number conversion and the token splitting.
//
// The input is taken whole as one token, and also split into tokens; for
// each, stddev::tokens::parse_number (both overloads) must make the same
// decision as the reference in reference.cpp and give the same bits (any
// NaN matching any NaN). The splitting of for_each_token and strip must
// match the reference splitter byte for byte. A token longer than any word,
// fed to long_numeral in pieces as the reader streams a long one, must
// reduce to a numeral with the reference's value.
#include "reference.hpp"
#include "numbers/long_numeral.hpp"
#include "numbers/number_grammar.hpp"
#include "numbers/token_reader.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, std::string_view token) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, fuzz_ref::escape(token).c_str());
    std::abort();
}

std::string describe(const std::optional<double>& v) {
    return v ? fuzz_ref::describe(*v) : std::string("not a number");
}

bool same(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
    return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

void check_token(std::string_view token) {
    const std::optional<double> want = fuzz_ref::parse_number(token);
    const std::optional<double> got = stddev::tokens::parse_number(token);
    // A scratch buffer that held something else before must not leak into
    // the result.
    std::string scratch = "9e9_x.";
    const std::optional<double> got_scratch = stddev::tokens::parse_number(token, scratch);
    if (!same(want, got) || !same(want, got_scratch)) {
        std::fprintf(stderr, "parse_number differs: reference %s, parse_number %s, with scratch %s\n",
                     describe(want).c_str(), describe(got).c_str(), describe(got_scratch).c_str());
        fail("token", token);
    }
    if (token.size() <= 9) return;  // may be a word, which a streamed token never is
    // Cut before any byte that is no continuation byte, as a block's end
    // may cut it: every few bytes, by the token's own bytes.
    stddev::tokens::long_numeral streamed;
    streamed.reset();
    std::size_t from = 0;
    for (std::size_t i = 1; i < token.size(); ++i) {
        const auto b = static_cast<unsigned char>(token[i]);
        if ((b & 0xC0) != 0x80 && (static_cast<unsigned char>(token[i - 1]) + i) % 5 == 0) {
            streamed.feed(token.substr(from, i - from));
            from = i;
        }
    }
    streamed.feed(token.substr(from));
    const std::optional<double> got_streamed = stddev::tokens::parse_number(streamed.equivalent());
    if (!same(want, got_streamed)) {
        std::fprintf(stderr, "streamed token differs: reference %s, streamed %s\n", describe(want).c_str(),
                     describe(got_streamed).c_str());
        fail("token", token);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_token(text);

    const std::vector<std::string_view> want = fuzz_ref::split(text);
    std::vector<std::string_view> got;
    stddev::tokens::for_each_token(text, [&](std::string_view token) { got.push_back(token); });
    if (got.size() != want.size()) {
        std::fprintf(stderr, "for_each_token gives %zu tokens, the reference %zu\n", got.size(), want.size());
        fail("text", text);
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Same bytes of the input, not merely equal text.
        if (got[i].data() != want[i].data() || got[i].size() != want[i].size()) {
            std::fprintf(stderr, "token %zu: for_each_token gives [%td, +%zu), the reference [%td, +%zu)\n", i,
                         got[i].data() - text.data(), got[i].size(), want[i].data() - text.data(), want[i].size());
            fail("text", text);
        }
        check_token(want[i]);
    }

    const std::string_view stripped = stddev::tokens::strip(text);
    const std::string_view want_stripped =
        want.empty()
            ? std::string_view()
            : text.substr(static_cast<std::size_t>(want.front().data() - text.data()),
                          static_cast<std::size_t>(want.back().data() + want.back().size() - want.front().data()));
    if (stripped != want_stripped) fail("strip differs", text);
    return 0;
}
