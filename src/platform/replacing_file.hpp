// A file written whole or not at all: written under a temporary name in
// its directory and put in place of the earlier one only once complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stddev::platform {

// Writes the file `path` (UTF-8) anew. The bytes go to a fresh file beside
// it, which commit() renames over `path` once it is complete and closed;
// until then `path` keeps its earlier content, and when the writing fails
// or commit() is never reached, the fresh file is removed and `path` is
// left as it was. The new file takes the earlier one's permissions, or
// those a new file gets. A `path` that names a symbolic link replaces the
// file it links to; one that is not a regular file (a FIFO, a device, a
// directory) is written in place, as opening it for writing does.
// Failures name `path` as quoted_name shows it.
class replacing_file {
public:
    // Throws io_error "cannot open PATH: REASON" when the file cannot be
    // made.
    explicit replacing_file(std::string path);
    ~replacing_file();
    replacing_file(const replacing_file&) = delete;
    replacing_file& operator=(const replacing_file&) = delete;

    // Appends `bytes`. Throws io_error "cannot write PATH: REASON".
    void write(std::string_view bytes);

    // Puts the file in place: flushed to the device, closed, and renamed
    // over `path`. Throws io_error "cannot write PATH: REASON".
    void commit();

private:
    std::string path_;       // as named
    std::string target_;     // what is replaced: `path`, or where its link leads
    std::string temporary_;  // the fresh file; empty when written in place
    std::intptr_t handle_ = -1;
};

}  // namespace stddev::platform
