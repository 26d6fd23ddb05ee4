// The `stddev-testdata` executable: writes the test data files under the
// working directory, creating their directory when it is missing.
#include "platform.hpp"
#include "program_error.hpp"
#include "stddev.hpp"

#include <filesystem>
#include <string>
#include <system_error>

int main() {
    return stddev::run_guarded("stddev-testdata", [] {
        std::error_code ec;
        std::filesystem::create_directory(stddev::test_data_dir, ec);
        // error_code rather than errno: on Windows the reason is a system
        // error code, which only ec.message() puts into words.
        if (ec) throw stddev::io_error(std::string("cannot create ") + stddev::test_data_dir + ": " + ec.message());
        stddev::generate_test_data();
        for (const stddev::test_data_file& file : stddev::test_data_files) {
            stddev::platform::write_all(stddev::platform::stream::err,
                                        std::string(file.path) + ": " + std::to_string(file.count) + " values" +
                                            std::string(stddev::platform::line_end));
        }
    });
}
