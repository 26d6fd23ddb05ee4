#include "app/help_text.hpp"

#include "base/program_name.hpp"
#include "platform/standard_streams.hpp"
#include "text/quoting.hpp"

#include <span>

namespace stddev {

namespace {

// One option as the help lists it: its names and value, and what it does,
// its lines ended by "\n" but the last.
struct option_help {
    std::string_view names;
    std::string_view does;
};

// What differs between the systems: the Windows forms of the help, and
// where the values past the memory budget go.
#ifdef _WIN32
#define STDDEV_HELP_NAMES "/?, -h, --help"
#define STDDEV_TEMPORARY_FILE "in a temporary file in %TEMP%;"
#else
#define STDDEV_HELP_NAMES "-h, --help"
#define STDDEV_TEMPORARY_FILE "in a temporary file under TMPDIR (default /tmp);"
#endif

// The options of both programs.
constexpr option_help info_options[] = {
    {STDDEV_HELP_NAMES, "print this help and exit"},
    {"--version", "print the version and exit"},
};

// The options of a run, in the order the help lists them, before those of
// both programs.
constexpr option_help run_options[] = {
    {"--exact",
     "the exact deviation of the values read, correctly\n"
     "rounded to six decimals, in one pass and little memory"},
    {"--partial",
     "with --exact or --merge: print the exact sums as one\n"
     "partial line instead, for a later --merge"},
    {"--merge",
     "read partial lines instead of numbers, and print the\n"
     "deviation of all their values, as --exact would"},
    {"--digits N",
     "print N decimals instead of six: 0 to 17, any number\n"
     "up to 100000 with --exact or --merge"},
    {"--no-accuracy-warning",
     "no warning when the result's decimals are not those\n"
     "of the exact deviation, and no check"},
    {"--max-memory SIZE", "hold at most SIZE bytes of values in memory, the rest\n" STDDEV_TEMPORARY_FILE "\n"
                          "SIZE is bytes, or a number with K, M, G or T (or KiB,\n"
                          "MiB, GiB, TiB) for powers of 1024, or with KB, MB,\n"
                          "GB or TB for powers of 1000: 64M, 1.5G, 500MB;\n"
                          "the default is a quarter of the physical memory"},
    {"--no-progress", "show no progress line on standard error"},
    {"--strict",
     "a token that is not a number is an error, not skipped;\n"
     "with fields, an empty or missing field too"},
    {"-d, --delimiter C",
     "read the input as fields that the character C\n"
     "separates (',', ';', a tab...), in RFC 4180's\n"
     "double quotes or not; every field, or with -f one"},
    {"-f, --field N",
     "read field N (from 1) of each line; a NAME instead\n"
     "of N reads the field the first line names so;\n"
     "-d defaults to ','; empty fields are skipped"},
    {"--decimal-comma",
     "read 1,5 as 1.5 in fields (a point makes no\n"
     "number); -d then defaults to ';' and may not be ','"},
    {"--", "end the options: every later argument is a FILE"},
};

#undef STDDEV_HELP_NAMES
#undef STDDEV_TEMPORARY_FILE

// Where what an option does starts, after its names.
constexpr std::size_t prose_column = 21;

// `options` as rows of the help.
void append_rows(std::string& text, std::span<const option_help> options) {
    for (const option_help& option : options) {
        text.append("  ").append(option.names);
        if (2 + option.names.size() + 2 <= prose_column) {
            text.append(prose_column - 2 - option.names.size(), ' ');
        } else {
            text.append("\n").append(prose_column, ' ');
        }
        for (char c : option.does) {
            text.push_back(c);
            if (c == '\n') text.append(prose_column, ' ');
        }
        text.append("\n");
    }
}

// `text` with its ',' and ';' quoted as this system quotes them, as the
// messages quote them: "," on Windows.
std::string with_native_quotes(std::string text) {
    for (const std::string_view c : {",", ";"}) {
        const std::string posix = "'" + std::string(c) + "'";
        const std::string native = quoted_argument(c);
        for (std::size_t at = 0; (at = text.find(posix, at)) != std::string::npos; at += native.size()) {
            text.replace(at, posix.size(), native);
        }
    }
    return text;
}

std::string with_line_ends(std::string_view text) {
    std::string out;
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

}  // namespace

std::string help_text(const program_info& program) {
    std::string options = "Options:\n";
    if (program.takes_run_options) append_rows(options, run_options);
    append_rows(options, info_options);
    std::string text = std::string("Usage: ") + program.name +
                       (program.takes_run_options ? " [OPTION]... [FILE]...\n" : " [OPTION]...\n");
    text.append(program.about).append("\n").append(with_native_quotes(options)).append("\n");
    return text.append(program.exit_status);
}

std::string version_text(const program_info& program) {
    return std::string(program.name) + " " + program_version + "\nLicense: MIT\n";
}

void answer(const program_info& program, info_request request) {
    const std::string text = request == info_request::help ? help_text(program) : version_text(program);
    platform::write_all(platform::stream::out, with_line_ends(text));
    platform::close_stdout();
}

}  // namespace stddev
