// The memory limit of a Linux control group, read from the files the
// kernel shows for it.
#pragma once

#include <cstdint>
#include <string>

namespace stddev::platform {

// The memory limit of this process's control group in bytes, as Linux
// shows it under `root` (the root directory, "/"; a test gives a tree of
// its own): root/proc/self/cgroup names the group, under root/sys/fs/cgroup
// for cgroup v2 (its memory.max) and under root/sys/fs/cgroup/memory for
// v1 (its memory.limit_in_bytes). The smallest limit of the group and of
// the groups above it up to the top of the mount counts: a parent's binds
// its children too, and in a container the group's path may not exist
// below the mount, whose top is then the group itself. 0 when no limit is
// set or nothing can be read; "max" (v2) and v1's huge value for no limit
// (2^63 less a page) set none.
std::uint64_t cgroup_memory_limit(const std::string& root);

}  // namespace stddev::platform
