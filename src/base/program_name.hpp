// The program's name, which starts each of its failure reports, and its
// version.
#pragma once

namespace stddev {

inline constexpr const char* program_name = "stddev";

// The project's version, as CMake's project() sets it.
inline constexpr const char* program_version = STDDEV_VERSION;

}  // namespace stddev
