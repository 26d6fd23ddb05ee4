// What a run of stddev is told, as plain data: the command line fills it
// in (app/command_line.hpp), the readers and the computations read it.
// Nothing here reads or checks anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stddev {

namespace fields {

// Which fields to read, and how.
struct field_choice {
    char delimiter = ',';        // one ASCII byte, not '"', LF or CR
    std::size_t number = 0;      // the field's number from 1; 0: see `name`
    std::string name;            // the field whose header holds it; with no number and no name, every field
    bool decimal_comma = false;  // "1,5" is 1.5, and a point makes no number
};

}  // namespace fields

// How stddev runs, from its command line.
struct run_options {
    std::vector<std::string> files;              // FILE operands in order, "-" for standard input
    std::optional<std::uint64_t> max_memory;     // --max-memory, in bytes
    bool progress = true;                        // false with --no-progress
    bool exact = false;                          // --exact
    bool partial = false;                        // --partial: print the partial line
    bool merge = false;                          // --merge: read partial lines
    unsigned digits = 6;                         // --digits, the result's decimals
    bool accuracy_warning = true;                // false with --no-accuracy-warning
    bool strict = false;                         // --strict
    std::optional<fields::field_choice> fields;  // -d, -f, --decimal-comma
};

}  // namespace stddev
