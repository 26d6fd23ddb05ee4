// Directories the program makes.
#pragma once

#include <string>
#include <system_error>

namespace stddev::platform {

// Makes the directory `path` (UTF-8) unless one is there. Gives no error
// then; else the system's: EEXIST when the name is taken by something that
// is no directory. As std::filesystem::create_directory reports it: an
// errno value in the generic category, whose message() is strerror's text.
std::error_code create_directory(const std::string& path);

}  // namespace stddev::platform
