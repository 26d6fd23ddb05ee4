/*
 * Wraps the POSIX descriptors 0, 1 and 2 for terminal tests, input and output. Failed reads,
 * writes and closes are thrown as I/O errors, except in write_error_line, which drops them. Both
 * writing functions share write_fd, which returns an error number instead of throwing, so that the
 * noexcept one can use it too.
 */
#include "platform/standard_streams.hpp"

#include "program_error.hpp"

#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace stddev::platform {

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }
bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

std::size_t read_stdin(char* buf, std::size_t cap) {
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buf, cap);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw_io_error("cannot read standard input", errno);
    }
}

std::optional<std::uint64_t> stdin_file_size() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

namespace {
// Gives the errno of the failure, 0 on success.
int write_fd(int fd, std::string_view text) noexcept {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The system may take only part: if 4 of 10 bytes are written, the next round sends the
        // other 6.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}
}  // namespace

void write_all(stream s, std::string_view text) {
    int err = write_fd(s == stream::out ? STDOUT_FILENO : STDERR_FILENO, text);
    if (err != 0) throw_io_error("write error", err);
}

void write_error_line(std::string_view text) noexcept {
    std::string line;
    // Building the line may fail to allocate, and an exception leaving a noexcept function would
    // end the program; the report is given up instead.
    try {
        line.reserve(text.size() + line_end.size());
        line.append(text).append(line_end);
    } catch (...) {
        return;
    }
    (void)write_fd(STDERR_FILENO, line);
}

void close_stdout() {
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR) throw_io_error("write error", errno);
}

}  // namespace stddev::platform
