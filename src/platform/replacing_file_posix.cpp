#include "platform/replacing_file.hpp"

#include "platform/posix_files.hpp"
#include "program_error.hpp"
#include "quoting.hpp"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stddev::platform {

namespace {

// The permissions a new file gets: 0666 less the process's umask.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The directory part of `path`, with its slash ("" in the working directory).
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

replacing_file::replacing_file(std::string path) : path_(std::move(path)), target_(path_) {
    const std::string shown = quoted_name(path_);
    struct stat st {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        const int fd = posix::open_retrying(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) throw_io_error("cannot open " + shown, errno);
        handle_ = fd;
        return;
    }
    // A link is kept: the file it leads to is the one replaced.
    struct stat link {};
    if (exists && ::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(path_.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    const int fd = posix::create_fresh_file(directory_of(target_) + "." + base_name_of(target_) + ".", temporary_);
    if (fd < 0) throw_io_error("cannot open " + shown, errno);
    handle_ = fd;
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : new_file_mode()) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temporary_.c_str());
        handle_ = -1;
        throw_io_error("cannot open " + shown, err);
    }
}

replacing_file::~replacing_file() {
    if (handle_ >= 0) ::close(posix::descriptor_of(handle_));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void replacing_file::write(std::string_view bytes) {
    if (const int err = posix::write_all(posix::descriptor_of(handle_), bytes); err != 0) {
        throw_io_error("cannot write " + quoted_name(path_), err);
    }
}

void replacing_file::commit() {
    const int fd = posix::descriptor_of(std::exchange(handle_, -1));
    // On the device before the rename, so that the name never leads to a
    // file whose content is still to come.
    if (!temporary_.empty() && ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        throw_io_error("cannot write " + quoted_name(path_), err);
    }
    if (::close(fd) != 0 && errno != EINTR) throw_io_error("cannot write " + quoted_name(path_), errno);
    if (temporary_.empty()) return;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw_io_error("cannot write " + quoted_name(path_), errno);
    temporary_.clear();
}

}  // namespace stddev::platform
