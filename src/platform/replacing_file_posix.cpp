#include "platform/replacing_file.hpp"

#include "platform/posix_files.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stddev::platform {

namespace {

// The permissions a new file gets: 0666 less the process's umask.
mode_t new_file_mode() {
    // The mask can be read only by setting it, so the next call puts it back. A mask of 022 gives
    // 0644.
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

// The hidden name beside `target` that a fresh file takes: ".NAME." and
// six characters.
std::string hidden_prefix(const std::string& target) { return directory_of(target) + "." + base_name_of(target) + "."; }

// The signals that end a process from outside and can be caught: a name
// pending when one comes is removed before the process ends by it.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGTERM};

// Blocks the ending signals for its lifetime: one that comes meanwhile
// waits until the state it would see is whole again.
class ending_signals_held {
public:
    ending_signals_held() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : ending_signals) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &before_);
    }
    ~ending_signals_held() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    ending_signals_held(const ending_signals_held&) = delete;
    ending_signals_held& operator=(const ending_signals_held&) = delete;

private:
    sigset_t before_;
};

// The one name a handler removes, or nullptr; a lock-free atomic is all a
// handler may read.
std::atomic<const char*> pending_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);
struct sigaction actions_before[std::size(ending_signals)];
bool handled[std::size(ending_signals)];

// Removes the pending name, then ends the process by `sig` as if nothing
// had caught it: the default action, raised again, so the exit status
// says which signal ended it. Async-signal-safe.
void remove_pending_name(int sig) {
    if (const char* name = pending_name.exchange(nullptr)) ::unlink(name);
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    ::sigaction(sig, &by_default, nullptr);
    // Blocked until the handler returns, then taken with the default action.
    ::raise(sig);
}

// Makes `name` the one pending name, the handler in place for each ending
// signal that is not ignored (nohup's SIGHUP stays ignored). Called with the
// ending signals held; one name at a time.
void set_pending_name(const char* name) {
    pending_name.store(name);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        struct sigaction ours {};
        ours.sa_handler = remove_pending_name;
        sigemptyset(&ours.sa_mask);
        ::sigaction(ending_signals[i], nullptr, &actions_before[i]);
        handled[i] = actions_before[i].sa_handler != SIG_IGN;
        if (handled[i]) ::sigaction(ending_signals[i], &ours, nullptr);
    }
}

// No name pending any more, each signal's action as before. Called with
// the ending signals held.
void clear_pending_name() {
    pending_name.store(nullptr);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        if (handled[i]) ::sigaction(ending_signals[i], &actions_before[i], nullptr);
        handled[i] = false;
    }
}

// An unnamed file in `dir` (O_TMPFILE) that linkat can give a name through
// /proc/self/fd. Gives the descriptor; -1 with errno, or with errno 0 when
// the system has no such file (the file system lacks O_TMPFILE, the kernel
// is older, or /proc is not mounted).
int open_unnamed(const std::string& dir) {
#ifdef O_TMPFILE
    const int fd = posix::open_retrying(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Errors that say only that this file system or kernel has no O_TMPFILE.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) errno = 0;
        return -1;
    }
    if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
        ::close(fd);
        errno = 0;
        return -1;
    }
    return fd;
#else
    (void)dir;
    errno = 0;
    return -1;
#endif
}

// Gives the unnamed file open on `fd` the fresh name `prefix` and six
// characters, which it sets `name` to. Gives 0, or the errno of the failure.
int link_fresh_name(int fd, const std::string& prefix, std::string& name) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string from = "/proc/self/fd/" + std::to_string(fd);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t state = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                          (static_cast<std::uint64_t>(::getpid()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < 6; ++i) {
            // splitmix64: every step a different, well mixed value.
            std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
            name.push_back(letters[(z ^ (z >> 31)) % (sizeof letters - 1)]);
        }
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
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
    int fd = open_unnamed(directory_of(target_));
    if (fd >= 0) {
        unnamed_ = true;
    } else {
        if (errno != 0) throw_io_error("cannot open " + shown, errno);
        // A name from the start: removed when an ending signal comes.
        const ending_signals_held held;
        fd = posix::create_fresh_file(hidden_prefix(target_), temporary_);
        if (fd < 0) throw_io_error("cannot open " + shown, errno);
        set_pending_name(temporary_.c_str());
    }
    handle_ = fd;
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : new_file_mode()) != 0) {
        const int err = errno;
        discard();
        throw_io_error("cannot open " + shown, err);
    }
}

replacing_file::~replacing_file() { discard(); }

void replacing_file::discard() noexcept {
    if (handle_ >= 0) ::close(posix::descriptor_of(std::exchange(handle_, -1)));
    if (temporary_.empty()) return;
    const ending_signals_held held;
    ::unlink(temporary_.c_str());
    clear_pending_name();
    temporary_.clear();
}

void replacing_file::write(std::string_view bytes) {
    if (const int err = posix::write_all(posix::descriptor_of(handle_), bytes); err != 0) {
        throw_io_error("cannot write " + quoted_name(path_), err);
    }
}

void replacing_file::commit() {
    const int fd = posix::descriptor_of(handle_);
    const bool in_place = !unnamed_ && temporary_.empty();
    // Removes the fresh file, then throws: from here on a failure leaves
    // the earlier file and nothing else.
    auto fail = [this](int err) {
        discard();
        throw_io_error("cannot write " + quoted_name(path_), err);
    };
    // On the device before the rename, so that the name never leads to a
    // file whose content is still to come.
    if (!in_place && ::fsync(fd) != 0) fail(errno);
    // An ending signal that comes from here on waits until the name is
    // the target's or gone; only SIGKILL, between the link and the
    // rename, can leave the hidden name.
    const ending_signals_held held;
    if (unnamed_) {
        std::string name;
        if (const int err = link_fresh_name(fd, hidden_prefix(target_), name); err != 0) fail(err);
        temporary_ = std::move(name);
    }
    handle_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail(errno);
    if (in_place) return;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    if (!unnamed_) clear_pending_name();
    temporary_.clear();
}

}  // namespace stddev::platform
