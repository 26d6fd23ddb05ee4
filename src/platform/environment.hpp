// What the program learns about its surroundings beyond its standard
// streams: its arguments, the memory of the machine and the limit of its
// group.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stddev::platform {

// One argument of the command line, in UTF-8. On Windows an argument
// whose * or ? stands outside double quotes is a pattern, and `matches`
// gives the files it matches (platform/windows_arguments.hpp): the
// command line reader asks for it for an operand, never for an option or
// an option's value. Elsewhere the shell has expanded wildcards, and
// `matches` is empty.
struct argument {
    std::string text;
    std::function<std::vector<std::string>()> matches;
};

// The arguments argv[0..argc). On Windows they come from the wide command
// line, so any Unicode file name survives, split as the C runtime splits
// it; elsewhere they are argv as it stands.
std::vector<argument> arguments(int argc, const char* const* argv);

// The physical memory of the machine in bytes; 0 when unknown.
std::uint64_t physical_memory();

// The memory limit the system sets for the process's group (a container's
// cgroup, cgroup_memory_limit of "/") in bytes; 0 when there is none or it
// is unknown.
std::uint64_t memory_limit_of_group();

}  // namespace stddev::platform
