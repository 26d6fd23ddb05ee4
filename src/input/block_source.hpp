// Where the readers take their input from.
#pragma once

#include <cstddef>
#include <functional>

namespace stddev::tokens {

// A source of input blocks: fills up to `cap` bytes of `buf` and gives how
// many, 0 only at the end of input.
using block_source = std::function<std::size_t(char* buf, std::size_t cap)>;

}  // namespace stddev::tokens
