/*
 * Thin wrappers over POSIX calls that report failure through their return value, leaving errno or
 * an error number for the caller to turn into a message. The descriptor and path forms of
 * regular_size only fetch a stat record and hand it to the third, which decides what counts.
 * Descriptors returned here belong to the caller, who must close them.
 */
#include "platform/posix_files.hpp"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stddev::platform::posix {

int open_retrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int write_all(int fd, std::string_view text) noexcept {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes nothing would be asked again for ever: as the
        // GNU tools do, it is taken for a full device.
        if (n == 0) return ENOSPC;
        // After a partial write, say 3 of 10 bytes, the next round starts at byte 3 with 7 left.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::optional<std::uint64_t> regular_size(const struct stat& st) {
    // A negative size would become a huge number in the unsigned cast below.
    if (!S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> regular_size(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return regular_size(st);
}

std::optional<std::uint64_t> regular_size(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) return std::nullopt;
    return regular_size(st);
}

int create_fresh_file(const std::string& prefix, std::string& name) {
    std::vector<char> buf(prefix.begin(), prefix.end());
    for (char c : std::string_view("XXXXXX")) buf.push_back(c);
    buf.push_back('\0');
    // mkstemp overwrites the six X's in place, so it needs this writable, terminated copy; `name`
    // changes only on success.
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) return -1;
    (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
    name = buf.data();
    return fd;
}

}  // namespace stddev::platform::posix
