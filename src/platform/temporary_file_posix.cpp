#include "platform/temporary_file.hpp"

#include "platform/posix_files.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stddev::platform {

namespace {

// An unnamed file in `dir`: O_TMPFILE where the file system has it, else a
// fresh name that is removed at once. Gives the descriptor, or -1 with errno.
int open_unnamed(const std::string& dir) {
#ifdef O_TMPFILE
    const int fd = posix::open_retrying(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // Errors that say only that this file system or kernel has no O_TMPFILE.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
    std::string path = dir;
    if (path.empty() || path.back() != '/') path.push_back('/');
    std::string name;
    const int named = posix::create_fresh_file(path + "stddev-", name);
    if (named < 0) return -1;
    if (::unlink(name.c_str()) != 0) {
        const int err = errno;
        ::close(named);
        errno = err;
        return -1;
    }
    return named;
}

}  // namespace

temporary_file::temporary_file(std::string dir) : dir_(std::move(dir)) {
    int fd = open_unnamed(dir_);
    if (fd < 0) throw_io_error("cannot write a temporary file in " + quoted_name(dir_), errno);
    handle_ = fd;
}

temporary_file::~temporary_file() { ::close(posix::descriptor_of(handle_)); }

void temporary_file::write(const void* data, std::size_t size) {
    const int err =
        posix::write_all(posix::descriptor_of(handle_), std::string_view(static_cast<const char*>(data), size));
    if (err != 0) throw_io_error("cannot write a temporary file in " + quoted_name(dir_), err);
}

std::size_t temporary_file::read_at(std::uint64_t offset, void* buf, std::size_t size) const {
    auto p = static_cast<char*>(buf);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(posix::descriptor_of(handle_), p + got, size - got, static_cast<off_t>(offset + got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_io_error("cannot read a temporary file in " + quoted_name(dir_), errno);
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::string temporary_directory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace stddev::platform
