// The FILE operands of a batch run, read as one input.
#pragma once

#include "input/decoding_source.hpp"
#include "platform/input_file.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stddev {

// Reads the named inputs ("-": standard input) one after another, each
// opened when its turn comes, as UTF-8 text: each is its own text, its
// byte order mark skipped or its UTF-16 decoded (decoding_source.hpp). A
// line end is put between two inputs, so the end of each ends a token and
// two files never glue into one number. The inputs are checked
// (platform::check_input) by whoever names them, before any is read.
class pooled_input {
public:
    explicit pooled_input(std::vector<std::string> names);

    // A block_source: up to `cap` bytes, 0 only after the last input.
    // Throws io_error as platform::input_file does.
    std::size_t read(char* buf, std::size_t cap);

    // The sum of the sizes when every input is a regular file, else nothing.
    std::optional<std::uint64_t> total_bytes() const;

    // The bytes read from the inputs so far, as they lie in them: before
    // decoding, without the line ends put between them.
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    // The raw bytes of the current input, counted.
    std::size_t read_current(char* buf, std::size_t cap);

    std::vector<std::string> names_;
    std::size_t next_ = 0;  // the input to open next
    std::unique_ptr<platform::input_file> current_;
    std::optional<tokens::text_decoder> current_text_;  // current_'s
    std::uint64_t bytes_read_ = 0;
};

}  // namespace stddev
