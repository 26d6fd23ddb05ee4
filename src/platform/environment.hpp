// What the program learns about its surroundings beyond its standard
// streams: its arguments, the memory of the machine and the limit of its
// group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stddev::platform {

// The arguments argv[0..argc) in UTF-8. On Windows they come from the
// wide command line, so any Unicode file name survives, split as the C
// runtime splits it, and an argument holding * or ? that was not quoted
// is replaced by the files it matches (platform/windows_arguments.hpp);
// elsewhere they are argv as it stands, the shell having expanded them.
std::vector<std::string> arguments(int argc, const char* const* argv);

// The physical memory of the machine in bytes; 0 when unknown.
std::uint64_t physical_memory();

// The memory limit the system sets for the process's group (a container's
// cgroup, cgroup_memory_limit of "/") in bytes; 0 when there is none or it
// is unknown.
std::uint64_t memory_limit_of_group();

}  // namespace stddev::platform
