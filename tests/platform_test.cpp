// The POSIX platform layer where the system really interrupts it: a signal
// whose handler is installed without SA_RESTART ends a blocked read or
// write with EINTR (or a short count), and the layer must carry on.
#include "mapped_stdin.hpp"
#include "platform.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform = stddev::platform;

namespace {

// What the handler works on; set before the timer starts.
int pipe_end = -1;                   // the end the handler feeds or drains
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

// Takes what the pipe holds (its read end is non-blocking), so that the
// blocked writer goes on and is interrupted again.
extern "C" void drain_on_tick(int) {
    const int saved = errno;
    ticks = ticks + 1;
    for (;;) {
        const std::size_t at = drained_size;
        if (at == sizeof drained) break;
        const ssize_t n = ::read(pipe_end, drained + at, sizeof drained - at);
        if (n <= 0) break;
        drained_size = at + static_cast<std::size_t>(n);
    }
    errno = saved;
}

// A pipe in place of one standard descriptor, and SIGALRM every 2 ms
// without SA_RESTART, for the length of one test.
class Interrupted : public testing::Test {
protected:
    void start(int std_fd, void (*handler)(int)) {
        ASSERT_EQ(::pipe(fds_), 0);
        saved_fd_ = ::dup(std_fd);
        std_fd_ = std_fd;
        ASSERT_GE(saved_fd_, 0);
        const bool input = std_fd == STDIN_FILENO;
        ASSERT_EQ(::dup2(fds_[input ? 0 : 1], std_fd), std_fd);
        pipe_end = fds_[input ? 1 : 0];
        ticks = 0;
        drained_size = 0;

        struct sigaction sa {};
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: blocked calls fail with EINTR
        ASSERT_EQ(::sigaction(SIGALRM, &sa, &old_action_), 0);
        const itimerval every_2ms{{0, 2000}, {0, 2000}};
        ASSERT_EQ(::setitimer(ITIMER_REAL, &every_2ms, nullptr), 0);
    }

    static void stop_timer() {
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
    }

    void TearDown() override {
        stop_timer();
        if (saved_fd_ >= 0) {
            ::sigaction(SIGALRM, &old_action_, nullptr);
            ::dup2(saved_fd_, std_fd_);
            ::close(saved_fd_);
        }
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }

    int fds_[2] = {-1, -1};

private:
    int std_fd_ = -1;
    int saved_fd_ = -1;
    struct sigaction old_action_ {};
};

TEST_F(Interrupted, ReadOfStandardInputGoesOnAfterTheSignal) {
    start(STDIN_FILENO, feed_on_tick);
    char buf[64];
    // The pipe is empty: the read blocks until the handler feeds it.
    const std::size_t n = platform::read_stdin(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), data);
    EXPECT_GE(ticks, ticks_before_data);
}

TEST_F(Interrupted, WriteOfStandardOutputGoesOnAfterTheSignal) {
    start(STDOUT_FILENO, drain_on_tick);
    // Fill the pipe, so the write blocks from its first byte.
    ASSERT_EQ(::fcntl(fds_[1], F_SETFL, O_NONBLOCK), 0);
    std::string prefill;
    const std::string chunk(4096, '#');
    while (::write(fds_[1], chunk.data(), chunk.size()) > 0) prefill += chunk;
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(::fcntl(fds_[1], F_SETFL, 0), 0);
    ASSERT_EQ(::fcntl(fds_[0], F_SETFL, O_NONBLOCK), 0);

    std::string text;
    for (int i = 0; text.size() < 4 * prefill.size(); ++i) text += std::to_string(i) + "\n";
    ASSERT_LE(prefill.size() + text.size(), sizeof drained);
    platform::write_all(platform::stream::out, text);
    stop_timer();
    drain_on_tick(0);  // what the last tick left behind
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
            ::dup2(fd, STDIN_FILENO);
            platform::mapped_stdin file;
            if (!file.mapped()) std::_Exit(3);
            if (::ftruncate(fd, 0) != 0) std::_Exit(4);
            volatile char last = file.bytes().back();
            (void)last;
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(1), "^stddev: cannot read standard input: file shrank while it was read\n$");
    ::close(fd);
}
