// What the two executables tell about themselves on request: the text of
// --help and of --version, and the writing of either on standard output
// once the command line (app/command_line.hpp) has asked for it. The
// options the help lists are the ones the command line takes; the manual
// pages, the Windows package's README.txt and doc/usage.md list them too,
// and tools/check-options (CTest's options) holds them to this list.
#pragma once

#include <string>
#include <string_view>

namespace stddev {

// What an executable tells about itself on request.
// Its --help text is the usage line and the options, both made here, around
// the program's own two parts.
struct program_info {
    const char* name;              // "stddev", "stddev-testdata"
    std::string_view about;        // what it does, examples; lines ended by "\n"
    std::string_view exit_status;  // its exit statuses; lines ended by "\n"
    // Whether it takes the options of a run and FILE operands; without
    // them only --help and --version.
    bool takes_run_options = false;
};

// What a command line asks for instead of a run.
enum class info_request { help, version };

// The --help text of `program`, each line ended by "\n": the line
// "Usage: NAME [OPTION]... [FILE]..." ("[OPTION]..." without the options
// of a run), its `about`, an empty line, "Options:" and one row or more
// for each option it takes, an empty line and its `exit_status`. A row
// gives an option's names and value in a column of 19 after two spaces
// (a line of their own when longer than 17), then what it does, each
// further line of that from column 22. The quotes around ',' and ';' are
// this system's, as quoted_argument writes them.
std::string help_text(const program_info& program);

// "NAME VERSION\nLicense: MIT\n".
std::string version_text(const program_info& program);

// Writes the text of `request` for `program` on standard output, each
// "\n" as platform::line_end, and closes standard output. Throws io_error
// "write error: REASON" when it cannot be written.
void answer(const program_info& program, info_request request);

}  // namespace stddev
