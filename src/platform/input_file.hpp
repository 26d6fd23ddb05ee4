// Files named on the command line, read as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stddev::platform {

// The name that stands for standard input among the files.
inline constexpr std::string_view standard_input_name = "-";

// One input: a file by its name, or standard input for "-".
class input_file {
public:
    // Opens `name` (UTF-8). Throws io_error "cannot open NAME: REASON", the
    // reason "Is a directory" for a directory.
    explicit input_file(const std::string& name);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    // Up to `cap` bytes into `buf`; 0 only at the end. Interrupted reads
    // are retried. Throws io_error "cannot read NAME: REASON"; standard
    // input fails as platform::read_stdin does.
    std::size_t read(char* buf, std::size_t cap);

private:
    std::string name_;
    std::intptr_t handle_ = -1;  // -1 for standard input
};

// The size of `name` ("-": standard input) when it is a regular file;
// nothing when it is not one or cannot be examined.
std::optional<std::uint64_t> regular_file_size(const std::string& name);

}  // namespace stddev::platform
