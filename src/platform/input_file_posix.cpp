#include "platform/input_file.hpp"

#include "platform/standard_streams.hpp"
#include "program_error.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stddev::platform {

input_file::input_file(const std::string& name) : name_(name) {
    if (name == standard_input_name) return;
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw_io_error("cannot open " + name, errno);
    // A directory opens for reading here; refuse it now rather than at
    // the first read.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw_io_error("cannot open " + name, EISDIR);
    }
    handle_ = fd;
}

input_file::~input_file() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::size_t input_file::read(char* buf, std::size_t cap) {
    if (handle_ < 0) return read_stdin(buf, cap);
    for (;;) {
        ssize_t n = ::read(static_cast<int>(handle_), buf, cap);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw_io_error("cannot read " + name_, errno);
    }
}

std::optional<std::uint64_t> regular_file_size(const std::string& name) {
    if (name == standard_input_name) return stdin_file_size();
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace stddev::platform
