#include "platform/reserved_memory.hpp"

#include <cstdint>

#include <sys/mman.h>

namespace stddev::platform {

namespace {

// The size of a huge page on x86-64 and of the pages of the middle level
// of page tables on most other processors: the reservation starts and ends
// on a multiple of it, so that all of it can be mapped with huge pages.
constexpr std::size_t huge_page = std::size_t{2} << 20;

// The start of a reservation that is left to small pages.
constexpr std::size_t small_part = std::size_t{8} << 20;

std::size_t whole_huge_pages(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

}  // namespace

void* reserve_memory(std::size_t bytes) noexcept {
    if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
    const std::size_t size = whole_huge_pages(bytes);
    // A huge page more than needed, so that an aligned start lies within;
    // what lies before and after it is given back at once.
    const std::size_t mapped = size + huge_page;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* const start = static_cast<char*>(p);
    const std::size_t head = (huge_page - reinterpret_cast<std::uintptr_t>(start) % huge_page) % huge_page;
    if (head > 0) ::munmap(start, head);
    char* const aligned = start + head;
    ::munmap(aligned + size, mapped - head - size);
#ifdef MADV_HUGEPAGE
    // Past the first 8 MiB only: a list of up to a million values takes
    // small pages, as many as it needs, as it always did, and the part of a
    // huge page that a bigger list has not reached yet is a small share of
    // it. Only a hint: a system without huge pages, or with them turned
    // off, refuses it and gives small pages.
    if (size > small_part) (void)::madvise(aligned + small_part, size - small_part, MADV_HUGEPAGE);
#endif
    return aligned;
}

void release_memory(void* p, std::size_t bytes) noexcept {
    if (p != nullptr) ::munmap(p, whole_huge_pages(bytes));
}

}  // namespace stddev::platform
