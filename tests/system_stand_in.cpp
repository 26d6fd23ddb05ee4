// Preloaded into stddev and stddev-testdata by the end-to-end tests
// (LD_PRELOAD), to show them a system they cannot be given otherwise; each
// change is asked for by an environment variable of the test:
//   STAND_IN_PHYSICAL_MEMORY=BYTES  sysconf gives that much physical memory
//   STAND_IN_NO_O_TMPFILE=1         open refuses O_TMPFILE as a file system
//                                   without it does (EOPNOTSUPP)
//   STAND_IN_STDOUT_TAKES_NOTHING=1 a write to standard output takes no byte
//                                   and reports no error (gives 0)
//   STAND_IN_STDOUT_CLOSE_FAILS=1   closing standard output fails after it
//                                   closed, as a delayed write error (EIO)
//   STAND_IN_STOP_PAST_BYTES=N      the process stops itself (SIGSTOP), once,
//                                   before a write that would take a regular
//                                   file past N bytes: caught mid-write
//   STAND_IN_STOP_BEFORE_RENAME=1   the process stops itself (SIGSTOP) before
//                                   its first rename, and then renames
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using open_function = int (*)(const char*, int, ...);

int open_as_told(open_function real, const char* path, int flags, va_list args) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(args, mode_t);
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("STAND_IN_NO_O_TMPFILE") != nullptr) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

}  // namespace

extern "C" long sysconf(int name) {
    static const auto real = next<long (*)(int)>("sysconf");
    const char* memory = std::getenv("STAND_IN_PHYSICAL_MEMORY");
    if (name == _SC_PHYS_PAGES && memory != nullptr) return std::atol(memory) / real(_SC_PAGE_SIZE);
    return real(name);
}

extern "C" int open(const char* path, int flags, ...) {
    static const auto real = next<open_function>("open");
    va_list args;
    va_start(args, flags);
    const int fd = open_as_told(real, path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    static const auto real = next<open_function>("open64");
    va_list args;
    va_start(args, flags);
    const int fd = open_as_told(real, path, flags, args);
    va_end(args);
    return fd;
}

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd == STDOUT_FILENO && count > 0 && std::getenv("STAND_IN_STDOUT_TAKES_NOTHING") != nullptr) return 0;
    static const char* const stop_past = std::getenv("STAND_IN_STOP_PAST_BYTES");
    static bool stopped = false;
    struct stat st {};
    if (stop_past != nullptr && !stopped && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) + count > std::strtoull(stop_past, nullptr, 10)) {
        stopped = true;
        ::raise(SIGSTOP);
    }
    return real(fd, buf, count);
}

extern "C" int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    const int result = real(fd);
    if (fd == STDOUT_FILENO && result == 0 && std::getenv("STAND_IN_STDOUT_CLOSE_FAILS") != nullptr) {
        errno = EIO;
        return -1;
    }
    return result;
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    static bool stopped = false;
    if (!stopped && std::getenv("STAND_IN_STOP_BEFORE_RENAME") != nullptr) {
        stopped = true;
        ::raise(SIGSTOP);
    }
    return real(from, to);
}
