// What the program learns about its surroundings beyond its standard
// streams: its arguments, whether standard error is a terminal, and the
// memory of the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stddev::platform {

// The arguments argv[0..argc) in UTF-8. On Windows they come from the
// wide command line, so any Unicode file name survives; elsewhere they are
// argv as it stands.
std::vector<std::string> arguments(int argc, const char* const* argv);

bool stderr_is_terminal();

// The physical memory of the machine in bytes; 0 when unknown.
std::uint64_t physical_memory();

// A limit the system sets on the memory of this process's group, however
// much the machine has: a container's cgroup (cgroup_memory_limit of "/");
// nothing on Windows.
std::optional<std::uint64_t> memory_limit();

}  // namespace stddev::platform
