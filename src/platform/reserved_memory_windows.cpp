#include "platform/reserved_memory.hpp"

namespace stddev::platform {

// Windows counts reserved memory against the commit limit as soon as it
// can be written, so a list reserved for the whole memory budget would take
// a quarter of the machine from every other program: the list grows by
// realloc instead.
void* reserve_memory(std::size_t) noexcept { return nullptr; }

void release_memory(void*, std::size_t) noexcept {}

}  // namespace stddev::platform
