#include "command_line.hpp"

#include "platform.hpp"
#include "program_error.hpp"

#include <string>

namespace stddev {

namespace {

constexpr std::string_view help_option = "--help";
constexpr std::string_view version_option = "--version";
constexpr std::string_view options_help =
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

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

bool handle_command_line(const program_info& program, int argc, const char* const* argv) {
    if (argc < 2) return true;
    // Every argument is checked before anything is written, so a refused
    // line leaves standard output empty even when --help precedes the fault.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg != help_option && arg != version_option) {
            throw usage_error("unexpected argument '" + std::string(arg) + "'");
        }
    }
    std::string text;
    if (std::string_view(argv[1]) == help_option) {
        std::string help = std::string("Usage: ") + program.name + " [--help | --version]\n";
        help.append(program.about).append("\n").append(options_help).append("\n").append(program.exit_status);
        text = with_line_ends(help);
    } else {
        text = with_line_ends(std::string(program.name) + " " STDDEV_VERSION "\nLicense: MIT\n");
    }
    platform::write_all(platform::stream::out, text);
    platform::close_stdout();
    return false;
}

}  // namespace stddev
