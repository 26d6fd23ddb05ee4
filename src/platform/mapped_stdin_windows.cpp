// Windows: standard input is always read in blocks.
#include "platform/mapped_stdin.hpp"

namespace stddev::platform {

mapped_stdin::mapped_stdin(const char*) {}
mapped_stdin::~mapped_stdin() = default;
void mapped_stdin::release(std::size_t) noexcept {}
void mapped_stdin::check_not_shrunk() const {}

}  // namespace stddev::platform
