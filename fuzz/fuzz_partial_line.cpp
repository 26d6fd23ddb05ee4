// The reader of partial lines on arbitrary bytes: read_partial_line on each
// line, and partial_line_reader over the whole input handed out in pieces.
//
// Input layout: byte 0's low 7 bits pick the size of the pieces (1..128
// bytes); with its top bit set, each line that ends in a space and eight
// characters gets them replaced by its right check first, so that the
// fuzzer reaches the fields behind the check. The rest is the input.
//
// Checks: a line that read_partial_line takes is the one text of its state
// (partial_line gives it back), its sums are those of some real values (a
// variance not below zero), and so are those of each merge;
// partial_line_reader gives exactly the states of the lines, or refuses the
// first line that is not a partial result with "in:LINE: " and
// read_partial_line's reason, a line too long, or counts that no longer
// fit; it throws nothing else.
#include "compute/exact_moments.hpp"
#include "compute/partial_line.hpp"
#include "compute/partial_merge.hpp"
#include "base/program_error.hpp"
#include "reference.hpp"

#include <boost/crc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, fuzz_ref::escape(detail).c_str());
    std::abort();
}

constexpr std::size_t check_tail = 9;  // " " and eight digits

// `line` with its last eight characters made its right check.
std::string with_right_check(std::string line) {
    if (line.size() < check_tail || line[line.size() - check_tail] != ' ') return line;
    boost::crc_32_type crc;
    crc.process_bytes(line.data(), line.size() - check_tail);
    char check[9];
    std::snprintf(check, sizeof check, "%08x", static_cast<unsigned>(crc.checksum()));
    line.replace(line.size() - 8, 8, check);
    return line;
}

// The lines of `text` as partial_line_reader takes them: ended by LF, the
// last one also by the end; each kept with a CR that ends it.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// Computes the deviation of `state`, as --merge prints it: its variance,
// n Σx² - (Σx)² over n (n - 1), must not be negative, as for any values.
void deviation_of(const stddev::exact_state& state) {
    if (state.sum * state.sum > stddev::exact_state::integer(state.count) * state.squares) {
        fail("a state that no values have", stddev::partial_line(state));
    }
    if (state.count >= 2) (void)stddev::exact_stddev(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = (data[0] & 0x7F) + std::size_t{1};
    const bool recheck = (data[0] & 0x80) != 0;
    std::vector<std::string> lines = lines_of(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::string input;
    for (std::string& line : lines) {
        if (recheck) {
            const bool cr = line.ends_with('\r');
            if (cr) line.pop_back();
            line = with_right_check(line);
            if (cr) line.push_back('\r');
        }
        input.append(line).push_back('\n');
    }

    // What partial_line_reader must do: the states added up to the first
    // line it must refuse, and why.
    stddev::exact_moments expected;
    std::string refusal;
    for (std::size_t i = 0; i < lines.size() && refusal.empty(); ++i) {
        std::string_view line = lines[i];
        const std::string at = "in:" + std::to_string(i + 1) + ": ";
        if (line.size() > stddev::partial_line_max + 1) {
            refusal = at + "line too long for a partial result";
            break;
        }
        if (line.ends_with('\r')) line.remove_suffix(1);
        const stddev::partial_reading reading = stddev::read_partial_line(line);
        if (!reading.state) {
            if (reading.refusal.empty()) fail("refused without a reason", line);
            refusal = at + reading.refusal;
            break;
        }
        if (stddev::partial_line(*reading.state) != line) fail("taken, but not the text of its state", line);
        if (reading.state->count > std::numeric_limits<std::uint64_t>::max() - expected.count()) {
            refusal = at + "count of values beyond 2^64 - 1";
            break;
        }
        deviation_of(*reading.state);
        expected.add(*reading.state);
    }
    deviation_of(expected.state());

    stddev::exact_moments got;
    std::size_t at = 0;
    auto source = [&](char* buf, std::size_t cap) {
        const std::size_t n = std::min({cap, piece, input.size() - at});
        std::memcpy(buf, input.data() + at, n);
        at += n;
        return n;
    };
    try {
        stddev::partial_line_reader([&got](const stddev::exact_state& s) { got.add(s); }).read(source, "in");
        if (!refusal.empty()) fail("not refused", refusal);
    } catch (const stddev::data_error& e) {
        if (e.what() != refusal) fail("refused otherwise", std::string(e.what()) + " | " + refusal);
        return 0;
    }
    if (!(got.state() == expected.state())) fail("merged otherwise", input);
    return 0;
}
