// The whole input of a batch run, as the token reader takes it.
#pragma once

#include "platform/mapped_stdin.hpp"
#include "pooled_input.hpp"
#include "token_reader.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stddev {

// The FILE operands in order, or standard input when there are none.
// Standard input on its own that is a regular file is mapped and scanned
// where it lies (UTF-16 read from the mapping in blocks, to be decoded);
// anything else, or a file the system will not map, is read in blocks, each
// input decoded as its byte order mark says (decoding_source.hpp).
class batch_input {
public:
    explicit batch_input(const std::vector<std::string>& files);

    // The size of the whole input when it is known: every input a regular
    // file, standard input on its own a file of at least one byte.
    std::optional<std::uint64_t> total_bytes() const { return total_; }

    // Told now and then how many bytes of the input have been read in all,
    // counted as they lie in the inputs (before any decoding).
    using progress_fn = std::function<void(std::uint64_t bytes)>;

    // The tokens of the whole input: a reader of the mapped file, or of
    // blocks read. This object must outlive it; call it once.
    tokens::token_reader reader(progress_fn on_read);

    // Once the reader has reached the end: throws io_error when the mapped
    // file turned out shorter than it was (see platform::mapped_stdin).
    // Inputs read in blocks check themselves as they end.
    void check_not_shrunk() const;

private:
    pooled_input inputs_;
    std::optional<platform::mapped_stdin> mapped_;
    std::optional<std::uint64_t> total_;
};

}  // namespace stddev
