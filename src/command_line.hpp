// The command line of the two executables. stddev takes FILE operands and
// the options of a batch run; stddev-testdata only answers --help and
// --version. Whatever is refused is refused before a single byte of input
// is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stddev {

// How stddev runs, from its command line.
struct run_options {
    std::vector<std::string> files;           // FILE operands in order, "-" for standard input
    std::optional<std::uint64_t> max_memory;  // --max-memory, in bytes
    bool progress = true;                     // false with --no-progress
    bool exact = false;                       // --exact
};

// What an executable tells about itself on request, and what its command
// line takes. Its --help text is the usage line and the options, both made
// here from the options this unit takes, around the program's own two
// parts.
struct program_info {
    const char* name;              // "stddev", "stddev-testdata"
    std::string_view about;        // what it does, an example; lines ended by "\n"
    std::string_view exit_status;  // its exit statuses; lines ended by "\n"
    // Whether it takes the options of a run and FILE operands; without
    // them only --help and --version.
    bool takes_run_options = false;
};

// The command line args[1..] of `program` (args as platform::arguments
// gives them). Options and FILE operands in any order, "--" ending the
// options (a later "-x" is a file), "-" a file. Options: --help (also -h,
// and on Windows /?), --version; and with takes_run_options, --max-memory
// SIZE or --max-memory=SIZE (digits and an optional suffix K, M or G for
// KiB, MiB, GiB), --no-progress, --exact.
// Once the whole line has been checked, the first of --help and --version
// writes its text on standard output (the help of `program`, or "NAME
// VERSION" and the license line), each "\n" as platform::line_end, closes
// standard output and gives nothing: the program ends there with status 0.
// Otherwise gives the options, all defaults for no arguments.
// Throws usage_error "unexpected argument 'X'" for an unknown option, and
// for any other argument when the program takes no run options ("-" and
// "--" included); "option '--max-memory' needs a SIZE" when it ends the
// line, "invalid size 'X'" for a size that does not read; all of them
// before anything is written. io_error "write error: REASON" when the
// text cannot be written.
std::optional<run_options> read_command_line(const program_info& program, std::span<const std::string> args);

}  // namespace stddev
