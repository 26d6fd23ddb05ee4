// Address space taken once for a list that grows in place.
#pragma once

#include <cstddef>

namespace stddev::platform {

// Reserves `bytes` of readable and writable memory of which the system
// gives only the pages that are written, as they are first written, and
// never moves. Where the system has them, its huge pages are asked for
// past the first 8 MiB, so a big list costs one fault every 2 MiB instead
// of one every 4 KiB. Gives nullptr when the system will not reserve so
// much, or when this platform does not reserve memory this way: the caller
// then allocates otherwise.
void* reserve_memory(std::size_t bytes) noexcept;

// Gives back what reserve_memory(bytes) gave.
void release_memory(void* p, std::size_t bytes) noexcept;

}  // namespace stddev::platform
