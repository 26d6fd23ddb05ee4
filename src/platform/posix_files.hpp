// POSIX: what the POSIX units of the platform layer share about file
// descriptors: the descriptor a handle holds, opening that retries when a
// signal interrupts it, writing all of a text, the size of a regular file,
// and a file under a fresh name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace stddev::platform::posix {

// The descriptor kept in a class's std::intptr_t handle.
inline int descriptor_of(std::intptr_t handle) { return static_cast<int>(handle); }

// open(2) of `path`, tried again while a signal interrupts it. Gives the
// descriptor, or -1 with errno.
int open_retrying(const char* path, int flags, mode_t mode = 0);

// Writes all of `text` to `fd`, retrying partial and interrupted writes.
// Gives 0, or the errno of the failure: ENOSPC for a write that takes no
// byte.
int write_all(int fd, std::string_view text) noexcept;

// The size of the regular file open on `fd`, named `path`, or examined
// already as `st`; nothing for anything else or what cannot be examined.
std::optional<std::uint64_t> regular_size(int fd);
std::optional<std::uint64_t> regular_size(const char* path);
std::optional<std::uint64_t> regular_size(const struct stat& st);

// Makes a new file `prefix` followed by six characters that make its name
// fresh, for reading and writing by its owner only, closed in programs the
// process runs. Gives the descriptor and sets `name` to the file's name, or
// gives -1 with errno.
int create_fresh_file(const std::string& prefix, std::string& name);

}  // namespace stddev::platform::posix
