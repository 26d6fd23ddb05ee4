// The batch path on arbitrary bytes: token_reader over an input handed out
// in pieces, its numbers, and the result computation of the driver.
//
// Input layout: byte 0 picks the reader's block size (128..191, from the
// smallest window up), bytes 1..4 the sizes of the pieces the source
// hands out in turn (1..256 bytes each), the rest is the program's input.
//
// Checks: the reader's next_numbers(), behind decoding_source, gives
// exactly the reference values of the tokens of the reference splitter over
// the reference's decoded text (a UTF-8 byte order mark dropped, UTF-16
// after its mark transcoded), tokens of
// 64 bytes and more streamed rather than held; line_reader
// gives the reference's lines; the output is one line of an allowed form
// and equals a plain double computation of the same steps; the only
// failure is math_lib::overflow, and exactly when a squared deviation
// overflows.
#include "compute/computation.hpp"
#include "input/decoding_source.hpp"
#include "input/input_window.hpp"
#include "input/line_reader.hpp"
#include "reference.hpp"
#include "compute/stddev.hpp"
#include "numbers/token_reader.hpp"
#include "compute/value_list.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
    if (detail.empty())
        std::fprintf(stderr, "%s\n", what);
    else
        std::fprintf(stderr, "%s: \"%s\"\n", what, fuzz_ref::escape(detail).c_str());
    std::abort();
}

// Hands out `input` in pieces of the given sizes, cycling; never more than
// the reader asks for, 0 only at the end.
struct piecewise_source {
    std::string_view input;
    std::array<std::size_t, 4> pieces;
    std::size_t pos = 0;
    std::size_t turn = 0;

    std::size_t operator()(char* buf, std::size_t cap) {
        const std::size_t n = std::min({cap, pieces[turn++ % pieces.size()], input.size() - pos});
        std::memcpy(buf, input.data() + pos, n);
        pos += n;
        return n;
    }
};

bool is_fixed6(std::string_view s) {
    const std::size_t point = s.find('.');
    if (point == std::string_view::npos || point == 0 || s.size() - point - 1 != 6) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i != point && (s[i] < '0' || s[i] > '9')) return false;
    }
    return true;
}

// The driver's computation in plain doubles, step by step in the same
// order: nothing when a squared deviation of a finite deviation overflows.
std::optional<std::string> expected_result(const std::vector<double>& v) {
    if (v.size() < 2) return std::string(stddev::too_few_message);
    const auto n = static_cast<double>(v.size());
    double total = 0.0;
    for (double x : v) total = total + x;
    const double mean = total / n;
    double squares = 0.0;
    for (double x : v) {
        const double d = x - mean;
        const double s = d * d;
        if (std::isinf(s) && std::isfinite(d)) return std::nullopt;
        squares = squares + s;
    }
    const double deviation = std::sqrt(squares / (n - 1.0));
    if (std::isnan(deviation)) return std::string("nan");
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.6f", deviation);
    return std::string(buf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto header = [&](std::size_t i) -> std::size_t { return i < size ? data[i] : 0; };
    const std::size_t block_size = stddev::tokens::input_window::min_window + header(0) % 64;
    const std::array<std::size_t, 4> pieces{1 + header(1), 1 + header(2), 1 + header(3), 1 + header(4)};
    const std::size_t skip = std::min<std::size_t>(size, 5);
    const std::string_view input(reinterpret_cast<const char*>(data) + skip, size - skip);

    const std::string body = fuzz_ref::batch_text(input);
    const std::vector<std::string_view> want = fuzz_ref::split(body);
    using stddev::tokens::decoding_source;

    // Values, by next_numbers() as the driver reads them, into the driver's
    // list.
    std::vector<double> want_values;
    for (std::string_view token : want) {
        if (std::optional<double> v = fuzz_ref::parse_number(token)) want_values.push_back(*v);
    }
    stddev::tokens::token_reader number_reader(decoding_source(piecewise_source{input, pieces}), block_size);
    stddev::value_list values;
    while (std::size_t n = number_reader.next_numbers(values.spare(4096))) values.commit(n);
    const std::span<const double> read = values.values();
    for (std::size_t i = 0; i < read.size(); ++i) {
        const double v = read[i];
        if (i >= want_values.size()) fail("next_numbers() gives an extra value", fuzz_ref::describe(v));
        if (!(std::isnan(v) ? std::isnan(want_values[i])
                            : std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(want_values[i]))) {
            std::fprintf(stderr, "value %zu: next_numbers() gives %s, the reference %s\n", i,
                         fuzz_ref::describe(v).c_str(), fuzz_ref::describe(want_values[i]).c_str());
            fail("next_numbers() differs");
        }
    }
    if (read.size() != want_values.size())
        fail("next_numbers() stops early, before", fuzz_ref::describe(want_values[read.size()]));
    double v = 0;
    if (number_reader.next_number(v)) fail("next_number() gives a value after the end");

    // Lines, for the interactive path.
    const std::vector<std::string> want_lines = fuzz_ref::lines(input);
    stddev::tokens::line_reader line_reader(piecewise_source{input, pieces});
    std::string line;
    std::size_t line_count = 0;
    while (line_reader.next(line)) {
        if (line_count >= want_lines.size()) fail("line_reader gives an extra line", line);
        if (line != want_lines[line_count]) fail("line_reader gives a different line", line);
        ++line_count;
    }
    if (line_count != want_lines.size()) fail("line_reader stops early, before", want_lines[line_count]);

    // The result line.
    std::optional<std::string> got;
    try {
        if (values.size() < 2)
            got = stddev::too_few_message;
        else
            got = stddev::stddev(values.values(), stddev::ml::Number(values.size()));
    } catch (const stddev::ml::overflow&) {
        got.reset();
    }
    const std::optional<std::string> want_result = expected_result(want_values);
    if (got != want_result) {
        std::fprintf(stderr, "result \"%s\", expected \"%s\"\n", got ? got->c_str() : "(overflow)",
                     want_result ? want_result->c_str() : "(overflow)");
        fail("result differs");
    }
    if (got && !(*got == stddev::too_few_message || *got == "nan" || *got == "inf" || is_fixed6(*got)))
        fail("result of no allowed form", *got);
    return 0;
}
