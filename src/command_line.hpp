// The command line of the two executables. Neither reads files or options
// of its own: the line only asks for help or the version, so anything else
// is refused before a single byte of input is read.
#pragma once

#include <string_view>

namespace stddev {

// What an executable tells about itself on request.
// Its --help text is the usage line and the options, both made here from
// the options this unit takes, around the program's own two parts.
struct program_info {
    const char* name;              // "stddev", "stddev-testdata"
    std::string_view about;        // what it does, an example; lines ended by "\n"
    std::string_view exit_status;  // its exit statuses; lines ended by "\n"
};

// Handles argv[1..argc). With no arguments gives true: the program runs as
// it would without a command line. When every argument is "--help" or
// "--version", writes the first one's text on standard output (the help
// of `program`, or "NAME VERSION" and the license line), each "\n" as
// platform::line_end, closes standard output and gives false: the program
// ends there with status 0.
// Throws usage_error "unexpected argument 'X'" for the first argument X
// that is neither ("-" and "--" included), writing nothing; io_error
// "write error: REASON" when the text cannot be written.
bool handle_command_line(const program_info& program, int argc, const char* const* argv);

}  // namespace stddev
