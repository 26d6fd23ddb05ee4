// Standard input mapped into memory, when it is a regular file: the token
// reader then scans the file where it lies instead of copying it in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace stddev::platform {

class mapped_stdin {
public:
    // Maps standard input from its current offset to its end. Maps nothing
    // (mapped() is false) when standard input is no regular file, holds no
    // byte past its offset, or the system refuses: the caller reads instead.
    // Should the file shrink while it is mapped, the process ends with
    // status 1 and "PROGRAM: cannot read standard input: file shrank while
    // it was read" on standard error.
    explicit mapped_stdin(const char* program);
    ~mapped_stdin();
    mapped_stdin(const mapped_stdin&) = delete;
    mapped_stdin& operator=(const mapped_stdin&) = delete;

    bool mapped() const { return base_ != nullptr; }
    // The bytes from standard input's offset to the file's end.
    std::string_view bytes() const { return {base_ + offset_, size_ - offset_}; }

    // Gives the memory of the first `n` bytes of bytes() back to the system,
    // whole pages only; the program's peak memory then need not hold the file.
    // They must not be read again.
    void release(std::size_t n) noexcept;

    // Once bytes() has been read: throws io_error "cannot read standard
    // input: file shrank while it was read" when the file is now shorter
    // than the mapping. Pages wholly past its new end stop the program as
    // soon as they are touched, with that message; the rest of the page
    // that holds the new end reads as zeros, which only this tells apart.
    void check_not_shrunk() const;

private:
    char* base_ = nullptr;      // the mapping, from a page boundary
    std::size_t size_ = 0;      // of the mapping
    std::int64_t start_ = 0;    // the file offset the mapping starts at
    std::size_t offset_ = 0;    // of standard input's offset in the mapping
    std::size_t released_ = 0;  // bytes of the mapping given back
};

}  // namespace stddev::platform
