// What the program learns about its surroundings beyond its standard
// streams: its arguments and the memory of the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stddev::platform {

// The arguments argv[0..argc) in UTF-8. On Windows they come from the
// wide command line, so any Unicode file name survives; elsewhere they are
// argv as it stands.
std::vector<std::string> arguments(int argc, const char* const* argv);

// The memory this process may use at most, in bytes: the physical memory,
// or a smaller limit the system sets for the process's group (a container's
// cgroup); 0 when unknown.
std::uint64_t physical_memory();

}  // namespace stddev::platform
