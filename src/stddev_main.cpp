// The `stddev` executable.
#include "command_line.hpp"
#include "platform.hpp"
#include "program_error.hpp"
#include "stddev.hpp"

namespace {

#ifdef _WIN32
#define STDDEV_END_OF_INPUT "Ctrl-Z and Enter"
#else
#define STDDEV_END_OF_INPUT "Ctrl-D"
#endif

constexpr stddev::program_info program{
    stddev::program_name,
    "Print the sample standard deviation (divisor n - 1) of the numbers read\n"
    "from standard input, with six decimals.\n"
    "\n"
    "From a file or a pipe (batch mode): every number of the whole input\n"
    "counts, tokens that are not numbers are skipped, and one line is printed.\n"
    "At a terminal (interactive mode): each line typed after the prompt \"> \"\n"
    "gets its own answer, a line holding a token that is not a number is\n"
    "dropped, and \"exit\" or " STDDEV_END_OF_INPUT " ends the session.\n"
    "Fewer than two numbers print \"At least 2 numbers are required to\n"
    "calculate the standard deviation.\"\n"
    "\n"
    "Example:\n"
    "  $ printf '1 3\\n' | stddev\n"
    "  1.414214\n",
    "Exit status: 0 on success, the too-few message included; 1 when the\n"
    "computation overflows or reading or writing fails; 2 for an argument\n"
    "that is not understood.\n",
};

}  // namespace

int main(int argc, char** argv) {
    return stddev::run_guarded(program.name, [argc, argv] {
        if (!stddev::handle_command_line(program, argc, argv)) return;
        stddev::main();
        stddev::platform::close_stdout();
    });
}
