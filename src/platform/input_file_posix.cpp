#include "platform/input_file.hpp"

#include "platform/posix_files.hpp"
#include "platform/standard_streams.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stddev::platform {

namespace {

[[noreturn]] void cannot_open(const std::string& name, int err) {
    throw_io_error("cannot open " + quoted_name(name), err);
}

// At the end of the file open on `fd`, once `size` bytes long: whether it
// lost bytes that were never read. Both the offset reached and the size
// now must fall short, so that a file whose size only promises more (as
// those of /sys do) is not taken for one that shrank.
bool shrank(int fd, std::uint64_t size) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const std::optional<std::uint64_t> now = posix::regular_size(fd);
    return at >= 0 && static_cast<std::uint64_t>(at) < size && now && *now < size;
}

// A pipe holds 64 KiB unless asked for more. Asked for 1 MiB, it lets its
// writer run further ahead of the reading, and a read brings a whole block
// of the batch reader (256 KiB) where it brought what 64 KiB held: fewer
// reads, and fewer times the two sides wake each other. Only a hint:
// anything but a pipe refuses it, and so does a system that allows smaller
// pipes. A pipe made bigger already is left as it is.
void widen_if_pipe(int fd) {
#ifdef F_SETPIPE_SZ
    constexpr int wanted = 1 << 20;
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    if (size > 0 && size < wanted) (void)::fcntl(fd, F_SETPIPE_SZ, wanted);
#else
    (void)fd;
#endif
}

}  // namespace

input_file::input_file(const std::string& name) : name_(name) {
    if (name == standard_input_name) {
        size_ = posix::regular_size(STDIN_FILENO);
        widen_if_pipe(STDIN_FILENO);
        return;
    }
    const int fd = posix::open_retrying(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) cannot_open(name, errno);
    // A directory opens for reading here; refuse it now rather than at
    // the first read.
    struct stat st {};
    const bool examined = ::fstat(fd, &st) == 0;
    if (examined && S_ISDIR(st.st_mode)) {
        ::close(fd);
        cannot_open(name, EISDIR);
    }
    handle_ = fd;
    if (examined) size_ = posix::regular_size(st);
    widen_if_pipe(fd);
}

input_file::~input_file() {
    if (handle_ >= 0) ::close(posix::descriptor_of(handle_));
}

std::size_t input_file::read(char* buf, std::size_t cap) {
    const int fd = handle_ >= 0 ? posix::descriptor_of(handle_) : STDIN_FILENO;
    std::size_t n;
    if (handle_ < 0) {
        n = read_stdin(buf, cap);
    } else {
        ssize_t got;
        while ((got = ::read(fd, buf, cap)) < 0) {
            if (errno != EINTR) throw_io_error("cannot read " + quoted_name(name_), errno);
        }
        n = static_cast<std::size_t>(got);
    }
    if (n == 0 && cap > 0 && size_ && shrank(fd, *size_)) {
        throw io_error("cannot read " + operand_name(name_) + ": " + std::string(shrank_while_read));
    }
    return n;
}

void check_input(const std::string& name) {
    struct stat st {};
    if (name == standard_input_name) {
        if (::fstat(STDIN_FILENO, &st) == 0 && S_ISDIR(st.st_mode)) {
            throw_io_error("cannot read " + std::string(standard_input_in_messages), EISDIR);
        }
        return;
    }
    if (::stat(name.c_str(), &st) != 0) cannot_open(name, errno);
    if (S_ISDIR(st.st_mode)) cannot_open(name, EISDIR);
    if (S_ISFIFO(st.st_mode)) return;
    // Opened and closed again: only opening tells whether it can be (its
    // permissions, a socket, a device without its driver). Without
    // blocking, so that a terminal line waiting for a carrier does not hold
    // up the check.
    const int fd = posix::open_retrying(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) cannot_open(name, errno);
    ::close(fd);
}

std::optional<std::uint64_t> regular_file_size(const std::string& name) {
    if (name == standard_input_name) return stdin_file_size();
    return posix::regular_size(name.c_str());
}

}  // namespace stddev::platform
