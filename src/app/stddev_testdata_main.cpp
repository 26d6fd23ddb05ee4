// The `stddev-testdata` executable: writes the test data files under the
// working directory, creating their directory when it is missing.
#include "app/command_line.hpp"
#include "app/failure_report.hpp"
#include "platform/directory.hpp"
#include "platform/environment.hpp"
#include "platform/standard_streams.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"
#include "app/test_data.hpp"

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

#ifdef _WIN32
// The paths and counts here repeat test_data_files by hand, so a change to that table needs the
// same change in both versions of this text. PowerShell has no "<" redirection, hence its example
// names the file as an operand.
constexpr std::string_view about =
    "Write three files of random test values for stddev, uniform in\n"
    "[-1000, 1000], one per line, under the current directory:\n"
    "  standard_deviation_data\\data.txt     1000 values\n"
    "  standard_deviation_data\\data1.txt    10 values\n"
    "  standard_deviation_data\\data2.txt    1000000 values\n"
    "The directory is made when it is missing. Each file replaces the\n"
    "earlier one only once whole, so a failure, or the program killed while\n"
    "it writes, leaves that one as it was and nothing beside it; each is\n"
    "named on standard error once written. The values are new on every run.\n"
    "\n"
    "Examples in cmd:\n"
    "  C:\\> stddev-testdata && stddev < standard_deviation_data\\data2.txt\n"
    "In PowerShell:\n"
    "  PS C:\\> stddev-testdata; stddev standard_deviation_data\\data2.txt\n";
#else
constexpr std::string_view about =
    "Write three files of random test values for stddev, uniform in\n"
    "[-1000, 1000], one per line, under the working directory:\n"
    "  ./standard_deviation_data/data.txt     1000 values\n"
    "  ./standard_deviation_data/data1.txt    10 values\n"
    "  ./standard_deviation_data/data2.txt    1000000 values\n"
    "The directory is made when it is missing. Each file replaces the\n"
    "earlier one only once whole, so a failure, or the program killed while\n"
    "it writes, leaves that one as it was and nothing beside it; each is\n"
    "named on standard error once written. The values are new on every run.\n"
    "\n"
    "Example:\n"
    "  $ stddev-testdata && stddev < standard_deviation_data/data2.txt\n";
#endif

// takes_run_options keeps its default of false, so read_command_line refuses everything but the
// help and version requests, file operands included.
constexpr stddev::program_info program{
    "stddev-testdata",
    about,
    "Exit status: 0 on success; 1 when the directory or a file cannot be\n"
    "made or written; 2 for an argument that is not understood.\n",
};

// Makes the directory of the data files unless it is there. Throws
// io_error "cannot create DIR: REASON", the reason "Not a directory" when
// the name is taken by something else.
void make_data_directory() {
    // The quoted form is for the messages only; the file system calls below get the plain path.
    const std::string shown = stddev::quoted_name(stddev::test_data_dir);
    std::error_code ec;
    // A directory that is already there has to come back from this call as no error: with an error
    // set and the name present, the code below reports "Not a directory".
    ec = stddev::platform::create_directory(stddev::test_data_dir);
    if (!ec) return;
    std::error_code status_ec;
    // The lookup has its own error code so that ec keeps the reason of the failed creation. When
    // the lookup itself fails, exists gives false and that first reason is the one reported.
    if (std::filesystem::exists(stddev::test_data_dir, status_ec)) {
        stddev::throw_io_error("cannot create " + shown, ENOTDIR);
    }
    // error_code rather than errno: on Windows the reason is a system
    // error code, which only ec.message() puts into words.
    throw stddev::io_error("cannot create " + shown + ": " + ec.message());
}

}  // namespace

int main(int argc, char** argv) {
    return stddev::run_guarded(program.name, [argc, argv] {
        const std::vector<stddev::platform::argument> args = stddev::platform::arguments(argc, argv);
        // Help or version has been answered by now; returning here leaves the directory and the
        // files untouched.
        if (!stddev::read_command_line(program, args)) return;
        // Has to come before generate_test_data, which opens its files without creating their
        // directory.
        make_data_directory();
        stddev::generate_test_data([](const stddev::test_data_file& file) {
            // The line is built whole and handed over in one call, for example
            // "./standard_deviation_data/data1.txt: 10 values" and the line end.
            stddev::platform::write_all(stddev::platform::stream::err, std::string(file.path) + ": " +
                                                                           std::to_string(file.count) + " values" +
                                                                           std::string(stddev::platform::line_end));
        });
    });
}
