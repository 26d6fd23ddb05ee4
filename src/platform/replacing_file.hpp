// A file written whole or not at all: written as a fresh file in its
// directory that has no name, or none that lasts, until it is complete and
// put in place of the earlier one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stddev::platform {

// Writes the file `path` (UTF-8) anew. The bytes go to a fresh file in its
// directory, which commit() puts in place of `path` once it is complete:
// until then `path` keeps its earlier content, and when the writing fails,
// commit() is never reached or the process is killed, the fresh file goes
// and `path` is left as it was. Nothing of the fresh file lasts until it is
// whole: on Linux an O_TMPFILE file, linked in by commit() under a hidden
// name (".NAME." and six characters) and renamed over `path`; on Windows
// the hidden name ".NAME.PID-TICKS-N", marked for deletion from its
// creation until just before the rename, so the system removes it however
// the process ends. Where the file system has no O_TMPFILE the hidden name
// is made at once, and SIGHUP, SIGINT and SIGTERM (those not ignored)
// remove it before they end the process with their default action; only
// SIGKILL can leave it. One replacing_file at a time has such a name.
// The new file takes the earlier one's permissions, or those a new file
// gets. A `path` that names a symbolic link replaces the file it links
// to; one that is not a regular file (a FIFO, a device, a directory) is
// written in place, as opening it for writing does. Failures name `path`
// as quoted_name shows it.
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

    // Puts the file in place: flushed to the device, given its hidden
    // name, closed and renamed over `path`. Throws io_error "cannot write
    // PATH: REASON", and then the fresh file is gone.
    void commit();

private:
    // Closes the fresh file and removes it.
    void discard() noexcept;

    std::string path_;       // as named
    std::string target_;     // what is replaced: `path`, or where its link leads
    std::string temporary_;  // the fresh file's name; empty while it has none or in place
    std::intptr_t handle_ = -1;
    bool unnamed_ = false;  // the fresh file is an O_TMPFILE one
};

}  // namespace stddev::platform
