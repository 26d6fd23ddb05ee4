#include "platform/mapped_stdin.hpp"

#include "platform/input_file.hpp"
#include "platform/posix_files.hpp"
#include "base/program_error.hpp"
#include "text/quoting.hpp"

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace stddev::platform {

namespace {

// A mapped file that shrinks while it is read ends the program with SIGBUS
// at the first page past its new end. The handler makes that a failure
// like any other read error: one line on standard error and status 1,
// nothing on standard output, which holds nothing before the result.
char bus_error_message[128];
std::size_t bus_error_length = 0;
struct sigaction previous_bus_action {};  // restored when the mapping goes

extern "C" void on_bus_error(int) {
    (void)!::write(STDERR_FILENO, bus_error_message, bus_error_length);
    ::_exit(1);
}

bool catch_bus_errors(const char* program, struct sigaction& previous) {
    const int n =
        std::snprintf(bus_error_message, sizeof bus_error_message, "%s: cannot read %s: %s\n", program,
                      std::string(standard_input_in_messages).c_str(), std::string(shrank_while_read).c_str());
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof bus_error_message) return false;
    bus_error_length = static_cast<std::size_t>(n);
    struct sigaction action {};
    action.sa_handler = on_bus_error;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &previous) == 0;
}

}  // namespace

mapped_stdin::mapped_stdin(const char* program) {
    const std::optional<std::uint64_t> file_size = posix::regular_size(STDIN_FILENO);
    if (!file_size) return;
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at < 0 || static_cast<std::uint64_t>(at) >= *file_size) return;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    if (!catch_bus_errors(program, previous_bus_action)) return;
    const off_t start = at - at % page;
    const auto size = static_cast<std::size_t>(*file_size - static_cast<std::uint64_t>(start));
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, STDIN_FILENO, start);
    if (p == MAP_FAILED) {
        (void)::sigaction(SIGBUS, &previous_bus_action, nullptr);
        return;
    }
    ::madvise(p, size, MADV_SEQUENTIAL);
    base_ = static_cast<char*>(p);
    start_ = start;
    size_ = size;
    offset_ = static_cast<std::size_t>(at - start);
}

mapped_stdin::~mapped_stdin() {
    if (base_ == nullptr) return;
    ::munmap(base_, size_);
    (void)::sigaction(SIGBUS, &previous_bus_action, nullptr);
    // Standard input is left at its end, as reading it would leave it, for
    // whoever shares its offset.
    (void)::lseek(STDIN_FILENO, 0, SEEK_END);
}

void mapped_stdin::check_not_shrunk() const {
    if (base_ == nullptr) return;
    const std::optional<std::uint64_t> now = posix::regular_size(STDIN_FILENO);
    if (!now) return;
    if (*now < static_cast<std::uint64_t>(start_) + size_) {
        throw io_error("cannot read " + std::string(standard_input_in_messages) + ": " +
                       std::string(shrank_while_read));
    }
}

void mapped_stdin::release(std::size_t n) noexcept {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t upto = (offset_ + n) / page * page;
    if (upto <= released_) return;
    // Dropping pages of a private read-only mapping loses nothing: they
    // would be read from the file again.
    ::madvise(base_ + released_, upto - released_, MADV_DONTNEED);
    released_ = upto;
}

}  // namespace stddev::platform
