#include "compute/partial_merge.hpp"

#include "compute/partial_line.hpp"
#include "platform/input_file.hpp"
#include "input/pooled_input.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace stddev {

namespace {

constexpr std::size_t block_size = std::size_t{64} << 10;

[[noreturn]] void refuse(std::string_view name, std::uint64_t line, std::string_view reason) {
    std::string message(name);
    message.append(":").append(std::to_string(line)).append(": ").append(reason);
    throw input_error(message);
}

void add_line(std::string_view line, std::string_view name, std::uint64_t number, exact_moments& into) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    const partial_reading reading = read_partial_line(line);
    if (!reading.state) refuse(name, number, reading.refusal);
    if (reading.state->count > std::numeric_limits<std::uint64_t>::max() - into.count()) {
        refuse(name, number, "count of values beyond 2^64 - 1");
    }
    into.add(*reading.state);
}

}  // namespace

void add_partial_lines(const tokens::block_source& source, std::string_view name, exact_moments& into) {
    const auto block = std::make_unique<char[]>(block_size);
    std::string line;  // the part of the current line read so far
    std::uint64_t number = 1;
    while (const std::size_t n = source(block.get(), block_size)) {
        std::string_view rest(block.get(), n);
        for (;;) {
            const std::size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            // A CR that ends the line is not part of it.
            if (line.size() + piece.size() > partial_line_max + 1) {
                refuse(name, number, "line too long for a partial result");
            }
            line.append(piece);
            if (end == std::string_view::npos) break;
            add_line(line, name, number++, into);
            line.clear();
            rest.remove_prefix(end + 1);
        }
    }
    if (!line.empty()) add_line(line, name, number, into);
}

void add_partial_lines(const std::vector<std::string>& names, exact_moments& into) {
    if (names.empty()) return add_partial_lines(std::vector<std::string>{std::string(standard_input_name)}, into);
    for (const std::string& name : names) platform::check_input(name);
    for (const std::string& name : names) {
        // As text, each input decoded as its byte order mark says, as the
        // numbers of every other run are read.
        pooled_input text({name});
        add_partial_lines(std::bind_front(&pooled_input::read, &text), operand_name(name), into);
    }
}

}  // namespace stddev
