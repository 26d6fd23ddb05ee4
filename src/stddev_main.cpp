// The `stddev` executable.
#include "command_line.hpp"
#include "driver.hpp"
#include "failure_report.hpp"
#include "platform/environment.hpp"
#include "platform/standard_streams.hpp"
#include "program_error.hpp"
#include "program_name.hpp"

#include <optional>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
// A macro rather than a constant, since the help text below joins it to its neighbours as adjacent
// string literals.
#define STDDEV_END_OF_INPUT "Ctrl-Z and Enter"
#else
#define STDDEV_END_OF_INPUT "Ctrl-D"
#endif

constexpr stddev::program_info program{
    stddev::program_name,
    "Print the sample standard deviation (divisor n - 1) of the numbers read\n"
    "from the FILEs in order, as one list, or from standard input when there\n"
    "is none; \"-\" is standard input. The end of each FILE ends a number.\n"
    "\n"
    "From files or a pipe (batch mode): every number of the whole input\n"
    "counts, tokens that are not numbers are skipped, and one line is printed.\n"
    "Past the memory budget the values go on in a temporary file that nothing\n"
    "names; when standard error is a terminal, a run of over a second shows\n"
    "its progress there on one line, erased before the result.\n"
    "At a terminal with no FILE (interactive mode): each line typed after the\n"
    "prompt \"> \" gets its own answer, a line holding a token that is not a\n"
    "number is dropped, and \"exit\" or " STDDEV_END_OF_INPUT
    " ends the session.\n"
    "Fewer than two numbers print \"At least 2 numbers are required to\n"
    "calculate the standard deviation.\"\n"
    "\n"
    "Example:\n"
    "  $ printf '1 3\\n' | stddev\n"
    "  1.414214\n",
    "Exit status: 0 on success, the too-few message included; 1 when the\n"
    "computation overflows, a FILE cannot be opened or read, reading or\n"
    "writing fails (a temporary file's included), or --merge meets a line\n"
    "that is not a partial result; 2 for an argument that is not understood.\n",
    true,  // takes the options of a run
};

}  // namespace

// All the work, reading the arguments included, runs inside the lambda, and what run_guarded
// returns becomes the exit status. The lambda copies argc and argv; program is at namespace scope
// and needs no capture.
int main(int argc, char** argv) {
    return stddev::run_guarded(program.name, [argc, argv] {
        const std::vector<std::string> args = stddev::platform::arguments(argc, argv);
        const std::optional<stddev::run_options> options = stddev::read_command_line(program, args);
        // No options means no run to do. This leaves the lambda, not main, so run and close_stdout
        // are both passed over and the exit status still comes from run_guarded.
        if (!options) return;
        stddev::run(*options);
        // Comes last, after run has returned, so that nothing of the result is still to be
        // written; an exception from run skips it and goes to run_guarded.
        stddev::platform::close_stdout();
    });
}
