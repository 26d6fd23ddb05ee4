/*
 * Turns the argument list into run_options, or answers a help or version request on standard
 * output and gives nothing. One pass over the arguments gathers options and files and remembers
 * the first request. The answer is written only after that pass, so a bad argument anywhere on the
 * line throws before any output. The program_info passed in decides both which arguments are
 * accepted and which option list the help shows.
 */
#include "command_line.hpp"

#include "byte_size.hpp"
#include "platform/standard_streams.hpp"
#include "program_error.hpp"
#include "program_name.hpp"
#include "quoting.hpp"

#include <string>

namespace stddev {

namespace {

constexpr std::string_view help_option = "--help";
constexpr std::string_view version_option = "--version";
constexpr std::string_view max_memory_option = "--max-memory";
constexpr std::string_view no_progress_option = "--no-progress";
constexpr std::string_view exact_option = "--exact";
constexpr std::string_view end_of_options = "--";
constexpr std::string_view options_help =
    "Options:\n"
    "  -h, --help  print this help and exit\n"
    "  --version   print the version and exit\n";
// Literal text, not built from the constants above: an option added to or renamed in
// read_command_line has to be changed here as well.
constexpr std::string_view run_options_help =
    "Options:\n"
    "  --exact            the exact deviation of the values read, correctly\n"
    "                     rounded to six decimals, in one pass and little memory\n"
    "  --max-memory SIZE  hold at most SIZE bytes of values in memory, the rest\n"
    "                     in a temporary file under TMPDIR (default /tmp);\n"
    "                     SIZE is digits with K, M or G for KiB, MiB, GiB;\n"
    "                     the default is a quarter of the physical memory\n"
    "  --no-progress      show no progress line on standard error\n"
    "  --                 end the options: every later argument is a FILE\n"
    "  -h, --help         print this help and exit\n"
    "  --version          print the version and exit\n";

// -h and --help, and on Windows "/?" too.
bool asks_for_help(std::string_view arg) {
    return arg == help_option || arg == "-h" || (platform::slash_question_is_help && arg == "/?");
}

std::string with_line_ends(std::string_view text) {
    std::string out;
    // The extra sixteenth leaves room for one added byte per line when lines average 16 characters
    // or more: 1600 characters reserve 1700. Shorter lines merely make the string grow.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') {
            out.append(platform::line_end);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Writes the help or the version text and closes standard output.
void answer(const program_info& program, std::string_view option, std::string_view usage, std::string_view options) {
    std::string text;
    // The caller has already turned "-h" into help_option, so one comparison is enough, and any
    // other value means the version.
    if (option == help_option) {
        std::string help = std::string("Usage: ") + program.name + " " + std::string(usage) + "\n";
        help.append(program.about).append("\n").append(options).append("\n").append(program.exit_status);
        text = with_line_ends(help);
    } else {
        text = with_line_ends(std::string(program.name) + " " + program_version + "\nLicense: MIT\n");
    }
    platform::write_all(platform::stream::out, text);
    platform::close_stdout();
}

[[noreturn]] void unexpected(std::string_view arg) { throw usage_error("unexpected argument " + quoted_argument(arg)); }

}  // namespace

std::optional<run_options> read_command_line(const program_info& program, std::span<const std::string> args) {
    run_options options;
    std::string_view action;  // help_option or version_option, whichever came first
    bool in_options = true;
    auto set_max_memory = [&options](std::string_view size) {
        // A repeated option overwrites the earlier size, so the last one counts.
        std::optional<std::uint64_t> bytes = parse_size(size);
        if (!bytes) throw usage_error("invalid size " + quoted_argument(size) + "; SIZE is " + std::string(size_forms));
        options.max_memory = bytes;
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (in_options && asks_for_help(arg)) {
            // The loop goes on after a request, so "--help --bogus" is still refused where run
            // options are taken.
            if (action.empty()) action = help_option;
        } else if (in_options && arg == version_option) {
            if (action.empty()) action = version_option;
        } else if (!program.takes_run_options) {
            unexpected(arg);
        } else if (!in_options || arg == standard_input_name || !arg.starts_with('-')) {
            // Tested before the named options, so that after "--" even "--exact" or a second "--"
            // is a file. An empty argument has no leading dash and is taken as a file too.
            options.files.emplace_back(arg);
        } else if (arg == end_of_options) {
            in_options = false;
        } else if (arg == no_progress_option) {
            options.progress = false;
        } else if (arg == exact_option) {
            options.exact = true;
        } else if (arg == max_memory_option) {
            if (i + 1 == args.size()) {
                throw usage_error("option '" + std::string(max_memory_option) + "' needs a SIZE");
            }
            // The next argument is consumed whatever it looks like: "--max-memory --exact" passes
            // "--exact" as the size.
            set_max_memory(args[++i]);
        } else if (arg.starts_with(max_memory_option) && arg[max_memory_option.size()] == '=') {
            // The bare option was matched above, so an argument with this prefix is longer and the
            // index is in range. "--max-memory=2G" passes "2G", while "--max-memory2G" falls
            // through to the refusal.
            set_max_memory(arg.substr(max_memory_option.size() + 1));
        } else {
            unexpected(arg);
        }
    }
    if (action.empty()) return options;
    if (program.takes_run_options) {
        answer(program, action, "[OPTION]... [FILE]...", run_options_help);
    } else {
        answer(program, action, "[--help | --version]", options_help);
    }
    return std::nullopt;
}

}  // namespace stddev
