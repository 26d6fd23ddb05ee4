/*
 * Tries mkdir first and examines the name only after a failure.
 */
#include "platform/directory.hpp"

#include <cerrno>

#include <sys/stat.h>

namespace stddev::platform {

std::error_code create_directory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    // Saved here because stat below may overwrite errno.
    const int err = errno;
    struct stat st {};
    // stat follows links, so a link to a directory passes.
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return {err, std::generic_category()};
}

}  // namespace stddev::platform
