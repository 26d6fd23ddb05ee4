/*
 * Maps what is left of standard input when it is a regular file, and drops pages once they are
 * used. A failed step returns before base_ is set, the field the destructor tests.
 */
#include "mapped_stdin.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stddev::platform {

mapped_stdin::mapped_stdin() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at < 0 || at >= st.st_size) return;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    // mmap needs a page-aligned offset: with pages of 4096 bytes, position 5000 gives start 4096
    // and offset_ 904.
    const off_t start = at - at % page;
    const auto size = static_cast<std::size_t>(st.st_size - start);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, STDIN_FILENO, start);
    if (p == MAP_FAILED) return;
    ::madvise(p, size, MADV_SEQUENTIAL);
    base_ = static_cast<char*>(p);
    size_ = size;
    offset_ = static_cast<std::size_t>(at - start);
}

mapped_stdin::~mapped_stdin() {
    if (base_ != nullptr) ::munmap(base_, size_);
}

void mapped_stdin::release(std::size_t n) noexcept {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // n is a running total from the first unread byte, not an increment. Rounding down keeps a
    // partly used page: offset_ 904 and n 4000 give 4096.
    const std::size_t upto = (offset_ + n) / page * page;
    if (upto <= released_) return;
    // Dropping pages of a private read-only mapping loses nothing: they
    // would be read from the file again.
    ::madvise(base_ + released_, upto - released_, MADV_DONTNEED);
    released_ = upto;
}

}  // namespace stddev::platform
