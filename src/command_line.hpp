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

// What an executable tells about itself on request.
// Its --help text is the usage line and the options, both made here from
// the options this unit takes, around the program's own two parts.
struct program_info {
    const char* name;              // "stddev", "stddev-testdata"
    std::string_view about;        // what it does, an example; lines ended by "\n"
    std::string_view exit_status;  // its exit statuses; lines ended by "\n"
};

// Handles argv[1..argc). With no arguments gives true: the program runs as
// it would without a command line. When every argument is "--help" (or
// "-h", or on Windows "/?") or "--version", writes the first one's text on
// standard output (the help of `program`, or "NAME VERSION" and the license
// line), each "\n" as platform::line_end, closes standard output and gives
// false: the program ends there with status 0.
// Throws usage_error "unexpected argument 'X'" for the first argument X
// that is neither ("-" and "--" included), writing nothing; io_error
// "write error: REASON" when the text cannot be written.
bool handle_command_line(const program_info& program, int argc, const char* const* argv);

// stddev's command line, args[1..]: options and FILE operands in any order,
// "--" ending the options (a later "-x" is a file), "-" a file. Options:
// --help (also -h, and on Windows /?), --version (the first of them acts as
// in handle_command_line, once the whole line has been checked, and nothing
// is given),
// --max-memory SIZE or --max-memory=SIZE (digits and an optional suffix K,
// M or G for KiB, MiB, GiB), --no-progress, --exact.
// Throws usage_error "unexpected argument 'X'" for an unknown option,
// "option '--max-memory' needs a SIZE" when it ends the line, "invalid size
// 'X'" for a size that does not read; io_error as handle_command_line.
std::optional<run_options> read_command_line(const program_info& program, std::span<const std::string> args);

// The bytes a --max-memory SIZE stands for; nothing when it does not read
// or does not fit 64 bits.
std::optional<std::uint64_t> parse_size(std::string_view text);

}  // namespace stddev
