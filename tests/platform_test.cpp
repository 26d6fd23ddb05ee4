// The POSIX platform layer where the system really interrupts it: a signal
// whose handler is installed without SA_RESTART ends a blocked read or
// write with EINTR (or a short count), and the layer must carry on.
#include "base/program_error.hpp"
#include "platform/mapped_stdin.hpp"
#include "platform/standard_streams.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace platform = stddev::platform;

namespace {

// What the handlers work on; set before the signals start.
int pipe_end = -1;  // the end the tick handler feeds or drains, non-blocking
volatile std::sig_atomic_t ticks = 0;
constexpr int ticks_before_data = 3;  // the first ones only interrupt
constexpr char data[] = "1 3\n";
char drained[1 << 20];
volatile std::size_t drained_size = 0;

// Feeds the pipe on the third tick, so the read is interrupted twice first.
extern "C" void feed_on_tick(int) {
    const int saved = errno;
    ticks = ticks + 1;
    if (ticks == ticks_before_data) (void)::write(pipe_end, data, sizeof data - 1);
    errno = saved;
}

// Takes what the pipe holds into `drained`.
void drain_pipe() {
    for (;;) {
        const std::size_t at = drained_size;
        if (at == sizeof drained) return;
        const ssize_t n = ::read(pipe_end, drained + at, sizeof drained - at);
        if (n <= 0) return;
        drained_size = at + static_cast<std::size_t>(n);
    }
}

// From the second tick on, drains the pipe, so that the blocked writer goes
// on and blocks again. The first tick only interrupts: the pipe is full when
// the write starts, so its first call fails with EINTR whatever the order
// of the first tick and that call.
extern "C" void drain_on_tick(int) {
    const int saved = errno;
    ticks = ticks + 1;
    if (ticks > 1) drain_pipe();
    errno = saved;
}

// The step a test waits for, named when it has not happened in time.
const char* volatile awaited = "";
constexpr int bound_seconds = 5;

void write_text(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    (void)::write(STDERR_FILENO, text, n);
}

// The bound of a signal test: ends the test program with status 1 and a
// line that names the step that did not happen and the ticks that came.
extern "C" void on_overdue(int) {
    char count[24];
    char* p = count + sizeof count;
    *--p = '\0';
    unsigned long n = static_cast<unsigned long>(ticks);
    do *--p = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    write_text("platform_test: ");
    write_text(awaited);
    write_text(" within 5 s; ticks that came: ");
    write_text(p);
    write_text("\n");
    ::_exit(1);
}

// A pipe in place of one standard descriptor while a step runs, SIGALRM
// every 2 ms without SA_RESTART during it, and a bound on the step: SIGUSR1
// from a timer of its own after bound_seconds. The handler's end of the
// pipe never blocks (a handler blocked on an empty pipe would wait for the
// very thread it interrupted), and the timers start only once everything
// they touch is in place.
class Interrupted : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        struct sigaction sa {};
        sa.sa_handler = on_overdue;
        sigemptyset(&sa.sa_mask);
        ASSERT_EQ(::sigaction(SIGUSR1, &sa, &old_overdue_), 0);
        overdue_installed_ = true;
        sigevent ev{};
        ev.sigev_notify = SIGEV_SIGNAL;
        ev.sigev_signo = SIGUSR1;
        ASSERT_EQ(::timer_create(CLOCK_MONOTONIC, &ev, &bound_), 0);
        bound_made_ = true;
    }

    // Starts the bound, puts the pipe's end on `std_fd`, then starts the
    // ticks.
    void start(int std_fd, void (*handler)(int), const char* step) {
        const bool input = std_fd == STDIN_FILENO;
        pipe_end = fds_[input ? 1 : 0];
        ASSERT_EQ(::fcntl(pipe_end, F_SETFL, O_NONBLOCK), 0);
        ticks = 0;
        drained_size = 0;
        awaited = step;
        const itimerspec once{{0, 0}, {bound_seconds, 0}};
        ASSERT_EQ(::timer_settime(bound_, 0, &once, nullptr), 0);
        struct sigaction sa {};
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: blocked calls fail with EINTR
        ASSERT_EQ(::sigaction(SIGALRM, &sa, &old_tick_), 0);
        tick_installed_ = true;
        saved_fd_ = ::dup(std_fd);
        ASSERT_GE(saved_fd_, 0);
        std_fd_ = std_fd;
        ASSERT_EQ(::dup2(fds_[input ? 0 : 1], std_fd), std_fd);
        const itimerval every_2ms{{0, 2000}, {0, 2000}};
        ASSERT_EQ(::setitimer(ITIMER_REAL, &every_2ms, nullptr), 0);
    }

    // Stops the ticks and the bound and gives the standard descriptor back,
    // so that what the test reports next goes where it belongs.
    void stop() {
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        if (tick_installed_) ::sigaction(SIGALRM, &old_tick_, nullptr);
        tick_installed_ = false;
        if (bound_made_) {
            const itimerspec disarmed{};
            ::timer_settime(bound_, 0, &disarmed, nullptr);
        }
        if (saved_fd_ >= 0) {
            ::dup2(saved_fd_, std_fd_);
            ::close(saved_fd_);
            saved_fd_ = -1;
        }
    }

    void TearDown() override {
        stop();
        if (bound_made_) ::timer_delete(bound_);
        if (overdue_installed_) ::sigaction(SIGUSR1, &old_overdue_, nullptr);
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }

    int fds_[2] = {-1, -1};

private:
    int std_fd_ = -1;
    int saved_fd_ = -1;
    timer_t bound_{};
    bool bound_made_ = false;
    bool overdue_installed_ = false;
    bool tick_installed_ = false;
    struct sigaction old_tick_ {};
    struct sigaction old_overdue_ {};
};

TEST_F(Interrupted, ReadOfStandardInputGoesOnAfterTheSignal) {
    char buf[64];
    std::size_t n = 0;
    std::string error;
    start(STDIN_FILENO, feed_on_tick, "read_stdin, its pipe fed on the third tick, did not return");
    // The pipe is empty: the read blocks until the handler feeds it.
    try {
        n = platform::read_stdin(buf, sizeof buf);
    } catch (const std::exception& e) {
        error = e.what();
    }
    stop();
    EXPECT_EQ(error, "");
    EXPECT_EQ(std::string(buf, n), data);
    EXPECT_GE(ticks, ticks_before_data);
}

TEST_F(Interrupted, WriteOfStandardOutputGoesOnAfterTheSignal) {
    // Fill the pipe before anything else, so the write blocks from its
    // first byte.
    ASSERT_EQ(::fcntl(fds_[1], F_SETFL, O_NONBLOCK), 0);
    std::string prefill;
    const std::string chunk(4096, '#');
    while (::write(fds_[1], chunk.data(), chunk.size()) > 0) prefill += chunk;
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(::fcntl(fds_[1], F_SETFL, 0), 0);
    std::string text;
    for (int i = 0; text.size() < 4 * prefill.size(); ++i) text += std::to_string(i) + "\n";
    ASSERT_LE(prefill.size() + text.size(), sizeof drained);

    std::string error;
    start(STDOUT_FILENO, drain_on_tick, "write_all to a full pipe, drained from the second tick on, did not return");
    try {
        platform::write_all(platform::stream::out, text);
    } catch (const std::exception& e) {
        error = e.what();
    }
    stop();
    EXPECT_EQ(error, "");
    drain_pipe();  // what the last tick left behind
    EXPECT_EQ(std::string(drained, drained_size), prefill + text);
}

}  // namespace

// A regular file on standard input that shrinks while it is mapped: the
// next page touched past its new end is a bus error, which must end the
// program as a read error does, with one line and status 1.
TEST(MappedStdin, AFileThatShrinksWhileReadIsAReadError) {
    char path[] = "/tmp/platform_test.XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    (void)::unlink(path);
    const std::string values(1 << 16, '1');
    ASSERT_EQ(::write(fd, values.data(), values.size()), static_cast<ssize_t>(values.size()));
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    EXPECT_EXIT(
        {
            ::alarm(5);  // a child that hangs dies by SIGALRM: a failure, not a wait
            ::dup2(fd, STDIN_FILENO);
            platform::mapped_stdin file("stddev");
            if (!file.mapped()) std::_Exit(3);
            if (::ftruncate(fd, 0) != 0) std::_Exit(4);
            volatile char last = file.bytes().back();
            (void)last;
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(1), "^stddev: cannot read standard input: file shrank while it was read\n$");
    ::close(fd);
}

// A poll the system refuses: asking whether standard input is ready is then
// a read error, not a question asked again and again. Linux refuses a poll
// of more descriptors than RLIMIT_NOFILE allows.
TEST(StdinReady, APollTheSystemRefusesIsAReadError) {
    EXPECT_EXIT(
        {
            ::alarm(5);  // a child that hangs dies by SIGALRM: a failure, not a wait
            rlimit limit{};
            if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(3);
            limit.rlim_cur = 0;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(4);
            const rlimit saved = limit;
            try {
                (void)platform::stdin_ready();
            } catch (const stddev::io_error& e) {
                // Descriptors back first: the sanitizers' runtime needs some
                // to check the exception's type.
                limit.rlim_cur = saved.rlim_max;
                ::setrlimit(RLIMIT_NOFILE, &limit);
                write_text(e.what());
                std::_Exit(1);
            }
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(1), "^cannot read standard input: Invalid argument$");
}
