// The command line of the two executables, read by getopt_long as the GNU
// tools read theirs: options and operands in any order, "--" ending the
// options, a long option given by any unique prefix, its value after "="
// or in the next argument. stddev takes FILE operands and the options of
// a batch run; stddev-testdata only answers --help and --version. On
// Windows "/?", "-?", "/h" and "/help" ask for the help too. Whatever is
// refused is refused before a single byte of input is read.
#pragma once

#include "app/help_text.hpp"
#include "base/run_options.hpp"
#include "platform/environment.hpp"

#include <optional>
#include <span>
#include <string>

namespace stddev {

// The most decimals --digits takes with --exact or --merge (without them,
// text::max_fixed_digits): about two seconds' work.
inline constexpr unsigned max_exact_digits = 100'000;

// The faults of a command line, in GNU's wording, each thrown as
// usage_error (OPTION, PREFIX and X quoted as quoted_argument quotes):
//   unrecognized option '--X'             invalid option -- 'x'
//   option '--OPTION' doesn't allow an argument
//   option '--OPTION' requires an argument
//   option '--PREFIX' is ambiguous; possibilities: '--A' '--B'
//   option requires an argument -- 'x'
// and "invalid size 'X'; SIZE is ..." for a --max-memory that does not
// read, "invalid number of digits 'X': 0 to 17, or up to 100000 with
// --exact or --merge" for a --digits N beyond them or not a number,
// "extra operand 'X'" for an operand of stddev-testdata, and for the
// fields "invalid field 'X': ...", "invalid delimiter 'X': ...", "option
// '--field' may be given once" and the like, each saying what is accepted.

// The command line args[0..] of `program`, the program's name first (args
// as platform::arguments gives them): --help, -h and --version; with
// takes_run_options also --max-memory SIZE (the last one counts;
// byte_size.hpp), --no-progress, --exact, --partial (with --exact or
// --merge), --merge, --digits N (the last one counts),
// --no-accuracy-warning, --strict, the fields' -d C, -f N or NAME and
// --decimal-comma (checked together; not with --merge), and FILE operands
// ("-" is standard input), without them no operand at all. Once the whole line
// has been checked, the first of --help and --version is answered
// (app/help_text.hpp's answer: its text on standard output, which is then
// closed) and nothing is given: the program ends there with status 0. The
// options --help lists are the ones taken here. Otherwise
// gives the options, all defaults for no arguments. Throws usage_error for
// a fault, writing nothing; io_error "write error: REASON" when the text
// cannot be written.
// An operand that is a pattern (platform::argument's `matches`, Windows
// only) stands for the files it matches, in their order; one that matches
// none is refused, once the rest of the line has been checked, with
// io_error "no file matches PATTERN". An option's value is never a
// pattern, and a name a pattern gives is never an option.
std::optional<run_options> read_command_line(const program_info& program, std::span<const platform::argument> args);
std::optional<run_options> read_command_line(const program_info& program, std::span<const std::string> args);

// When every FILE operand looks like a number, so that the user may have
// meant the numbers themselves, the line that tells where numbers go:
// "numbers go on standard input, as in: echo 1 2 3 | stddev"; otherwise,
// and for --merge, whose FILEs hold partial lines, empty.
std::string numbers_as_operands_hint(const run_options& options);

}  // namespace stddev
