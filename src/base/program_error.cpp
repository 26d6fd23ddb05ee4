/*
 * Builds an io_error message from the caller's text and the system's reason for an errno value.
 */
#include "base/program_error.hpp"

#include <cstring>
#include <string>

namespace stddev {

void throw_io_error(std::string_view what, int err) {
    std::string message(what);
    message.append(": ").append(std::strerror(err));
    throw io_error(message);
}

}  // namespace stddev
