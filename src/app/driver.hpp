// The driver: stddev's run with the options of its command line.
#pragma once

#include "app/command_line.hpp"

namespace stddev {

// Runs stddev with `options`: interactive mode when standard input is a
// terminal and there is no FILE operand; otherwise a batch run over the
// files in order (or standard input), which keeps its values within the
// memory budget and shows progress when standard error is a terminal. When
// standard input is a terminal, prompts "> " and prints one result per
// line until "exit"; otherwise pools every number of the whole input and
// prints one result. Throws io_error when reading or writing fails, and in
// batch mode the library's errors.
void run(const run_options& options);

}  // namespace stddev
