// The `stddev` executable.
#include "app/command_line.hpp"
#include "app/driver.hpp"
#include "app/failure_report.hpp"
#include "platform/environment.hpp"
#include "platform/standard_streams.hpp"
#include "base/program_error.hpp"
#include "base/program_name.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// What the help says, and its examples, for the shells of each system;
// what it says of the accuracy is the same on both.
#define STDDEV_ACCURACY_HELP                                                      \
    "The result is that of two passes in doubles, and a large common offset\n"    \
    "of the numbers cancels its digits: when its decimals are not those of the\n" \
    "exact deviation, a warning on standard error says so and gives them. Use\n"  \
    "--exact for timestamps and other numbers whose spread is small against\n"    \
    "their size, for deviations of 10^10 and more, or whenever the figure is\n"   \
    "to be the exact deviation correctly rounded.\n"
#ifdef _WIN32
// The adjacent literals, STDDEV_ACCURACY_HELP among them, join into one string at compile time, so
// each needs its own "\n". A doubled backslash prints as one: data\\*.txt shows a single backslash
// before the star. The quotes in this text are printed as written, since help_text passes only the
// option rows through with_native_quotes.
constexpr std::string_view about =
    "Print the sample standard deviation (divisor n - 1) of the numbers read\n"
    "from the FILEs in order, as one list, or from standard input when there\n"
    "is none; \"-\" is standard input. The end of each FILE ends a number, and\n"
    "a Ctrl-Z that ends a FILE or standard input is its end mark. A FILE with\n"
    "* or ? outside double quotes stands for the files it matches, in the\n"
    "order of their names (data\\*.txt, \"My Data\"\\*.txt), and is an error\n"
    "when it matches none; a * or ? in double quotes is itself.\n"
    "\n"
    "From files or a pipe (batch mode): every number of the whole input\n"
    "counts, tokens that are not numbers are skipped, and one line is printed.\n"
    "Past the memory budget the values go on in a temporary file in %TEMP%\n"
    "that nothing names; when standard error is a console, a run of over a\n"
    "second shows its progress there on one line, erased before the result.\n"
    "At a console with no FILE (interactive mode): each line typed after the\n"
    "prompt \"> \" gets its own answer, a line holding a token that is not a\n"
    "number is dropped, and \"exit\", or Ctrl-Z then Enter, ends the session.\n"
    "Fewer than two numbers print \"At least 2 numbers are required to\n"
    "calculate the standard deviation.\"\n"
    "\n" STDDEV_ACCURACY_HELP
    "\n"
    "Examples in cmd:\n"
    "  C:\\> echo 1 3 | stddev\n"
    "  1.414214\n"
    "  C:\\> stddev data\\*.txt \"My Data\\more.txt\"\n"
    "  C:\\> stddev < data\\values.txt\n"
    "  C:\\> type data\\values.txt | stddev --exact\n"
    "In PowerShell:\n"
    "  PS C:\\> Get-Content data\\values.txt | stddev\n"
    "  PS C:\\> stddev --max-memory 64M data\\big.txt\n";
#else
// help_text puts this between the usage line and the options and adds the empty line after it, so
// the text ends in a single "\n". The "\\n" in the example prints as a backslash and an n, which
// the shell's printf turns into the line end. Its result can be checked by hand: 1 and 3 have the
// mean 2, the squared distances add up to 2, and 2 / (2 - 1) has the square root 1.414214.
constexpr std::string_view about =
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
    "number is dropped, and \"exit\" or Ctrl-D ends the session.\n"
    "Fewer than two numbers print \"At least 2 numbers are required to\n"
    "calculate the standard deviation.\"\n"
    "\n" STDDEV_ACCURACY_HELP
    "\n"
    "Example:\n"
    "  $ printf '1 3\\n' | stddev\n"
    "  1.414214\n";
#endif

// The values follow the member order of program_info: name, about, exit_status, takes_run_options.
// The statuses are spelled out by hand here and have to agree with exit_ok, exit_failure and
// exit_usage in app/failure_report.hpp; changing a constant there does not change this text. The
// final true makes help_text list the options of a run and add "[FILE]..." to the usage line.
constexpr stddev::program_info program{
    stddev::program_name, about,
    "Exit status: 0 on success, the too-few message included; 1 when the\n"
    "computation overflows, a FILE cannot be opened or read, reading or\n"
    "writing fails (a temporary file's included), --merge meets a line that\n"
    "is not a partial result, or --strict refuses a token or field; 2 for an\n"
    "argument that is not understood, or a header without the NAME of -f.\n",
    true,  // takes the options of a run
};

}  // namespace

// All the work happens inside the guarded body, reading the arguments included, so an exception
// from any step becomes a message and a status, which main returns. Only argc and argv are
// captured; program is a constant at namespace scope and needs no capture.
int main(int argc, char** argv) {
    return stddev::run_guarded(program.name, [argc, argv] {
        const std::vector<stddev::platform::argument> args = stddev::platform::arguments(argc, argv);
        const std::optional<stddev::run_options> options = stddev::read_command_line(program, args);
        // Leaves the lambda, not main: run_guarded sees a normal return and gives exit_ok.
        // close_stdout below is skipped on this path; answer, which writes the help or version
        // text, closes standard output itself.
        if (!options) return;
        stddev::run(*options);
        // Comes last, once run has written its results, and still inside the guarded body: an
        // exception from closing is then reported and gives exit_failure, where after run_guarded
        // the status would already be settled.
        stddev::platform::close_stdout();
    });
}
