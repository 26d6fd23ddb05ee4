/*
 * Blocks from the source are cut at LF and the pieces gathered until a line is whole; take then
 * parses it, checks the running count and passes the state to the sink. That count carries over
 * from one read to the next, while line numbers restart at 1.
 */
#include "compute/partial_merge.hpp"

#include "compute/partial_line.hpp"
#include "text/strict_errors.hpp"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>

namespace stddev {

namespace {

constexpr std::size_t block_size = std::size_t{64} << 10;

}  // namespace

void partial_line_reader::take(std::string_view line, std::string_view name, std::uint64_t number) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    const partial_reading reading = read_partial_line(line);
    if (!reading.state) throw_data_error(name, number, reading.refusal);
    // Comparing with the room left keeps the test itself from wrapping, and it comes before the
    // sink, so a refused state is never handed on.
    if (reading.state->count > std::numeric_limits<std::uint64_t>::max() - count_) {
        throw_data_error(name, number, "count of values beyond 2^64 - 1");
    }
    sink_(*reading.state);
    count_ += reading.state->count;
}

void partial_line_reader::read(const tokens::block_source& text, std::string_view name) {
    const auto block = std::make_unique<char[]>(block_size);
    std::string line;  // the part of the current line read so far
    std::uint64_t number = 1;
    while (const std::size_t n = text(block.get(), block_size)) {
        std::string_view rest(block.get(), n);
        for (;;) {
            const std::size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            // A CR that ends the line is not part of it.
            if (line.size() + piece.size() > partial_line_max + 1) {
                throw_data_error(name, number, "line too long for a partial result");
            }
            line.append(piece);
            if (end == std::string_view::npos) break;
            take(line, name, number++);
            line.clear();
            rest.remove_prefix(end + 1);
        }
    }
    // Only a last line without LF is left here; input that ends in LF leaves nothing.
    if (!line.empty()) take(line, name, number);
}

}  // namespace stddev
