// How much memory a batch run keeps its values in before it spills them to
// a temporary file, when the command line does not say: a quarter of what
// the process may use, so that the machine stays usable while a big input
// is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace stddev {

// A quarter of the smaller of `physical_memory` (0 when unknown) and
// `limit`, the memory limit of the process's control group (nothing when
// there is none); 1 GiB when neither is known.
std::uint64_t default_memory_budget(std::uint64_t physical_memory, std::optional<std::uint64_t> limit);

// The memory limit of this process's control group, as Linux shows it
// under `root` (the root directory, "/"; a test gives a tree of its own):
// root/proc/self/cgroup names the group, under root/sys/fs/cgroup for
// cgroup v2 (its memory.max) and under root/sys/fs/cgroup/memory for v1
// (its memory.limit_in_bytes). The smallest limit of the group and of the
// groups above it up to the top of the mount counts: a parent's binds its
// children too, and in a container the group's path may not exist below
// the mount, whose top is then the group itself. Nothing when no limit is
// set or nothing can be read; "max" (v2) and v1's huge value for no limit
// (2^63 less a page) set none.
std::optional<std::uint64_t> cgroup_memory_limit(const std::string& root);

}  // namespace stddev
