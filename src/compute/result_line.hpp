// What a computation prints: the line for standard output, and a line
// that may follow it on standard error.
#pragma once

#include <optional>
#include <string>

namespace stddev {

struct result_line {
    std::string line;
    std::optional<std::string> note;
};

}  // namespace stddev
