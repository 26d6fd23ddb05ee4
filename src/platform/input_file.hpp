// Files named on the command line, read as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stddev::platform {

// The reason given when a regular file being read turns out shorter than
// it was: "cannot read NAME: file shrank while it was read".
inline constexpr std::string_view shrank_while_read = "file shrank while it was read";

// One input: a file by its name, or standard input for "-".
class input_file {
public:
    // Opens `name` (UTF-8). Throws io_error "cannot open NAME: REASON", the
    // reason "Is a directory" for a directory, NAME quoted as quoted_name
    // does. A pipe, standard input's too, is asked to hold 1 MiB, a hint
    // that is dropped where it is refused.
    explicit input_file(const std::string& name);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    // Up to `cap` bytes into `buf`; 0 only at the end. Interrupted reads
    // are retried. Throws io_error "cannot read NAME: REASON", and "cannot
    // read NAME: file shrank while it was read" at the end of a regular
    // file that is now shorter than when it was opened and than what was
    // read of it; standard input fails as platform::read_stdin does and is
    // named "standard input".
    // On Windows a Ctrl-Z (0x1A) that is the input's last byte is not
    // given: it is the end mark of a text file there (copy /a writes it).
    // Anywhere else, and on other systems, it is a byte like any other.
    std::size_t read(char* buf, std::size_t cap);

private:
    std::string name_;
    std::intptr_t handle_ = -1;          // -1 for standard input
    std::optional<std::uint64_t> size_;  // at the open, of a regular file
#ifdef _WIN32
    // read() without the Ctrl-Z rule.
    std::size_t read_bytes(char* buf, std::size_t cap);
    // A byte read but not given yet: a Ctrl-Z that ended what was read,
    // given only once more bytes follow it.
    std::optional<char> carried_;
#endif
};

// Refuses, before any input is read, an input that input_file would
// refuse: throws its io_error when `name` does not exist, cannot be opened
// or is a directory, or when "-" and standard input is a directory. A FIFO
// is only examined, since opening one waits for its writer: it is opened
// when its turn comes.
void check_input(const std::string& name);

// The size of `name` ("-": standard input) when it is a regular file;
// nothing when it is not one or cannot be examined.
std::optional<std::uint64_t> regular_file_size(const std::string& name);

}  // namespace stddev::platform
