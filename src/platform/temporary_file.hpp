// The file that takes the values past the memory budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace stddev::platform {

// A file without a name, removed by the system when it is closed or the
// process ends in any way, so nothing is left behind.
class temporary_file {
public:
    // Makes one in the directory `dir`. Throws io_error "cannot write a
    // temporary file in DIR: REASON".
    explicit temporary_file(std::string dir);
    ~temporary_file();
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;

    // Appends `size` bytes. Throws io_error as the constructor does.
    void write(const void* data, std::size_t size);

    // Reads up to `size` bytes from `offset` into `buf`; fewer only at the
    // end. Throws io_error "cannot read a temporary file in DIR: REASON".
    std::size_t read_at(std::uint64_t offset, void* buf, std::size_t size) const;

private:
    std::string dir_;
    std::intptr_t handle_;
};

// The directory of temporary files: on POSIX systems TMPDIR when it is
// set and not empty, else "/tmp"; on Windows the one GetTempPath2W (or
// GetTempPathW) gives, from TMP, TEMP or the profile.
std::string temporary_directory();

}  // namespace stddev::platform
