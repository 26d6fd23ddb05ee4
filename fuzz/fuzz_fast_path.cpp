// Differential fuzzing of the batch reader's fast path: the numeral
// converter and the scan loops.
//
// The first byte picks how the text after it is read: bit 0 whether the
// text is the whole input (`final`), bits 1-3 how many values each call may
// give, bits 4-7 the byte that stands before and after the token where the
// converters may read past it.
//
// The text as one token: when the converter takes it, padded or not, it
// must be a numeral that fast_float takes whole, and the reference
// (reference.cpp), with the same bits; every loop's conversion of it (the
// AVX2 loop has its own converter) must be the scalar loop's. The text as an input: every scan
// loop the processor runs must stop where the scalar loop stops and give
// the same bits, and those are the reference's values of the tokens passed.
#include "reference.hpp"
#include "numbers/plain_numeral.hpp"
#include "numbers/token_reader.hpp"
#include "numbers/token_scan.hpp"

#include <fast_float/fast_float.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, fuzz_ref::escape(text).c_str());
    std::abort();
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// fast_float's value of the token, one sign taken off first.
bool fast_float_value(std::string_view token, double& v) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    if (token.empty() || token[0] == '+' || token[0] == '-') return false;
    const auto r = fast_float::from_chars(token.data(), token.data() + token.size(), v);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return false;
    if (negative) v = -v;
    return true;
}

void check_converter(std::string_view token, char after) {
    double unpadded = 0;
    const bool took = stddev::tokens::plain_shape_unpadded(token.data(), token.data() + token.size(), unpadded);
    std::string padded(token);
    padded.append(stddev::tokens::plain_numeral_padding, after);
    double v = 0;
    const bool took_padded = stddev::tokens::plain_shape(padded.data(), padded.data() + token.size(), v);
    if (took != took_padded) fail("padded and unpadded differ", token);
    if (!took) return;
    if (bits(v) != bits(unpadded)) fail("padded and unpadded values differ", token);
    double want = 0;
    if (!fast_float_value(token, want)) fail("converter takes what fast_float does not", token);
    if (bits(v) != bits(want)) {
        std::fprintf(stderr, "converter %s, fast_float %s\n", fuzz_ref::describe(v).c_str(),
                     fuzz_ref::describe(want).c_str());
        fail("converter differs from fast_float", token);
    }
    const std::optional<double> ref = fuzz_ref::parse_number(token);
    if (!ref || bits(*ref) != bits(v)) fail("converter differs from the reference", token);
}

// Each loop's conversion of the token (the AVX2 loop's own converter among
// them), the byte `around` before and after it: the same as the scalar
// loop's, and when taken, fast_float's and the reference's.
void check_loop_conversions(std::string_view token, char around) {
    using stddev::tokens::scan_loop;
    std::string text(stddev::tokens::numeral_reach_before + 7, around);
    const std::size_t at = text.size();
    text.append(token);
    text.append(8, around);
    const char* first = text.data() + at;
    const char* last = first + token.size();
    double scalar = 0;
    const bool took = stddev::tokens::numeral_in_loop(scan_loop::scalar, first, last, scalar);
    for (scan_loop loop : stddev::tokens::vector_loops()) {
        double v = 0;
        if (stddev::tokens::numeral_in_loop(loop, first, last, v) != took) fail("loops' conversions differ", token);
        if (took && bits(v) != bits(scalar)) fail("loops' values differ", token);
    }
    if (!took) return;
    double want = 0;
    if (!fast_float_value(token, want) || bits(want) != bits(scalar)) fail("loops differ from fast_float", token);
    const std::optional<double> ref = fuzz_ref::parse_number(token);
    if (!ref || bits(*ref) != bits(scalar)) fail("loops differ from the reference", token);
}

bool is_ascii_space(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); }

struct run_record {
    std::ptrdiff_t from, to;
    std::vector<std::uint64_t> bits;
    bool operator==(const run_record&) const = default;
};

// The whole text through one loop: a run, then past the token that stopped
// it to the next ASCII whitespace, as the reader's general path would.
std::vector<run_record> walk(stddev::tokens::scan_loop loop, const unsigned char* begin, const unsigned char* end,
                             bool final, std::size_t room) {
    std::vector<run_record> records;
    std::vector<double> out(room);
    const unsigned char* p = begin;
    while (p < end) {
        const stddev::tokens::plain_run r = stddev::tokens::convert_plain_run(loop, p, end, final, out);
        if (r.end < p || r.end > end || r.count > room) fail("run out of bounds", {});
        run_record rec{p - begin, r.end - begin, {}};
        for (std::size_t i = 0; i < r.count; ++i) rec.bits.push_back(bits(out[i]));
        records.push_back(std::move(rec));
        if (r.count != 0) {
            p = r.end;
        } else {
            if (r.end == end) break;
            p = r.end + 1;
            while (p < end && !is_ascii_space(*p)) ++p;
        }
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool final = (data[0] & 1) != 0;
    const std::size_t room = std::size_t{1} << ((data[0] >> 1) & 7);
    const char after = "0123456789 .e-\n\xff"[data[0] >> 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    check_converter(text, after);
    check_loop_conversions(text, after);
    stddev::tokens::for_each_token(text, [&](std::string_view token) {
        check_converter(token, after);
        check_loop_conversions(token, after);
    });

    // In memory of its own size: a read past the end is the sanitizers'.
    const auto held = std::make_unique<unsigned char[]>(text.size());
    std::copy(text.begin(), text.end(), held.get());
    const unsigned char* const begin = held.get();
    const unsigned char* const end = begin + text.size();
    const std::vector<run_record> scalar = walk(stddev::tokens::scan_loop::scalar, begin, end, final, room);
    for (const run_record& rec : scalar) {
        std::vector<std::uint64_t> want;
        for (std::string_view token : fuzz_ref::split(
                 text.substr(static_cast<std::size_t>(rec.from), static_cast<std::size_t>(rec.to - rec.from)))) {
            const std::optional<double> v = fuzz_ref::parse_number(token);
            if (!v) fail("the scalar loop passed a token that is no number", text);
            want.push_back(bits(*v));
        }
        if (rec.bits != want) fail("the scalar loop's values differ from the reference", text);
    }
    for (stddev::tokens::scan_loop loop : stddev::tokens::vector_loops()) {
        if (walk(loop, begin, end, final, room) != scalar) {
            std::fprintf(stderr, "loop %d differs from the scalar loop\n", static_cast<int>(loop));
            fail("text", text);
        }
    }
    return 0;
}
