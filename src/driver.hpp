// The driver with the options of stddev's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stddev {

// How stddev runs, from its command line.
struct run_options {
    std::vector<std::string> files;           // FILE operands in order, "-" for standard input
    std::optional<std::uint64_t> max_memory;  // --max-memory, in bytes
    bool progress = true;                     // false with --no-progress
    bool exact = false;                       // --exact
};

// The driver of stddev.hpp's main() with `options`: FILE operands make a
// batch run over the files in order, whatever standard input is; a batch
// run keeps its values within the memory budget and shows progress when
// standard error is a terminal (see command_line.hpp).
void main(const run_options& options);

}  // namespace stddev
