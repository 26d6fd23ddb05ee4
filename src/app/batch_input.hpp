// The whole input of a batch run, as the token reader takes it.
#pragma once

#include "platform/mapped_stdin.hpp"
#include "input/pooled_input.hpp"
#include "input/decoding_source.hpp"
#include "input/input_window.hpp"
#include "numbers/token_reader.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stddev {

// The FILE operands in order, or standard input when there are none.
// For the readers of numbers, standard input on its own that is a regular
// file is mapped and scanned where it lies (UTF-16 read from the mapping in
// blocks, to be decoded); anything else, or a file the system will not
// map, is read in blocks, each input decoded as its byte order mark says
// (decoding_source.hpp). The text of partial lines (for_each_text) is
// always read in blocks.
//
// The reader's bytes come, each time its window moves on, by one of three
// roads:
//   mapped UTF-8:   mapped_window::move_on → release_mapped
//   mapped UTF-16:  block_window::move_on → text_decoder::read → read_mapped
//   read in blocks: block_window::move_on → pooled_input::read
//                   → text_decoder::read → pooled_input::read_current
//                   → platform::input_file::read
class batch_input {
public:
    // Every input is checked, here and only here, before any is read:
    // throws io_error as platform::check_input does.
    explicit batch_input(const std::vector<std::string>& files);

    // The size of the whole input when it is known: every input a regular
    // file, standard input on its own a file of at least one byte.
    std::optional<std::uint64_t> total_bytes() const { return total_; }

    // How many bytes of the input have been read so far, counted as they
    // lie in the inputs (before any decoding).
    std::uint64_t bytes_read() const;

    // The numbers of the whole input: a reader of the mapped file, or of
    // blocks read. This object must outlive it; call it, for_each_input or
    // for_each_text, once.
    tokens::token_reader reader();

    // One input on its own, for the readers of one input at a time (lines
    // counted from 1 in each, a header in each): its name (a FILE operand,
    // "-" for standard input) and a window on its text.
    struct one_input {
        std::string name;
        std::unique_ptr<tokens::input_window> window;
    };

    // Calls `each` for every input in order, its text by the road that
    // reader() takes; bytes_read() counts on as they are read.
    void for_each_input(const std::function<void(one_input&)>& each);

    // Calls `each` for every input in order with its name (as one_input's)
    // and its text as a block source, standard input read in blocks even
    // when mapped: a mapped file cut short reads as zeros up to its page's
    // end, which a reader of lines would refuse as a damaged line before
    // the shrink is seen; read in blocks, the shrink fails the read. (The
    // mapping still leaves standard input at its end, see mapped_stdin.)
    void for_each_text(const std::function<void(const std::string& name, const tokens::block_source& text)>& each);

    // Once the reader has reached the end: throws io_error when mapped
    // standard input turned out shorter than it was (see
    // platform::mapped_stdin). Inputs read in blocks check themselves as
    // they end, in platform::input_file.
    void check_mapped_stdin_not_shrunk() const;

private:
    // Calls `each` for every input, read in blocks on its own.
    void for_each_pooled(const std::function<void(const std::string& name, pooled_input& one)>& each);
    std::unique_ptr<tokens::input_window> whole_window();
    std::size_t read_mapped(char* buf, std::size_t cap);
    void release_mapped(std::size_t n);

    std::vector<std::string> names_;
    pooled_input inputs_;
    std::optional<pooled_input> current_;  // the input for_each_input reads
    std::uint64_t done_bytes_ = 0;         // of the inputs it has read
    std::optional<platform::mapped_stdin> mapped_;
    std::uint64_t mapped_read_ = 0;                    // bytes of mapped_ read
    std::optional<tokens::text_decoder> mapped_text_;  // of UTF-16 in mapped_
    std::optional<std::uint64_t> total_;
};

}  // namespace stddev
