/*
 * Serves the standard streams through their fixed descriptor numbers, keeping no buffer between
 * calls. Reads and polls loop here on EINTR, while writes leave that to posix::write_all and turn
 * the error number it returns into an io_error.
 */
#include "platform/standard_streams.hpp"

#include "platform/posix_files.hpp"
#include "base/program_error.hpp"

#include <cerrno>
#include <string>

#include <poll.h>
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

bool stdin_ready() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        int n = ::poll(&in, 1, 0);
        // With a timeout of 0 poll never waits: 0 means nothing is there yet, 1 that an event is,
        // including a hang-up, which is reported though only POLLIN was asked for.
        if (n >= 0) return n == 1;
        if (errno != EINTR) throw_io_error("cannot read standard input", errno);
    }
}

std::optional<std::uint64_t> stdin_file_size() { return posix::regular_size(STDIN_FILENO); }

void write_all(stream s, std::string_view text) {
    int err = posix::write_all(s == stream::out ? STDOUT_FILENO : STDERR_FILENO, text);
    if (err != 0) throw_io_error("write error", err);
}

void write_error_line(std::string_view text) noexcept {
    std::string line;
    try {
        // Joined first so that text and line end normally go out in one write; if memory runs out,
        // nothing is printed.
        line.reserve(text.size() + line_end.size());
        line.append(text).append(line_end);
    } catch (...) {
        return;
    }
    (void)posix::write_all(STDERR_FILENO, line);
}

void close_stdout() {
    // On Linux an interrupted close has already released the descriptor, so EINTR is not reported
    // as a failure or retried.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR) throw_io_error("write error", errno);
}

}  // namespace stddev::platform
