#include "batch_input.hpp"

#include "decoding_source.hpp"
#include "platform/standard_streams.hpp"
#include "program_name.hpp"
#include "quoting.hpp"

#include <utility>

namespace stddev {

namespace {

std::vector<std::string> names_of(const std::vector<std::string>& files) {
    if (files.empty()) return {std::string(standard_input_name)};
    return files;
}

}  // namespace

batch_input::batch_input(const std::vector<std::string>& files) : inputs_(names_of(files)) {
    if (files.empty()) {
        if (std::optional<std::uint64_t> size = platform::stdin_file_size(); size && *size > 0) total_ = size;
        mapped_.emplace(program_name);
        if (!mapped_->mapped()) mapped_.reset();
    } else {
        total_ = inputs_.total_bytes();
    }
}

tokens::token_reader batch_input::reader(progress_fn on_read) {
    if (mapped_ && tokens::starts_utf16(mapped_->bytes())) {
        // UTF-16 must be decoded: blocks of the mapping, each released once
        // copied out, and counted as they lie in it.
        auto blocks = [this, at = std::size_t{0}, on_read = std::move(on_read)](char* buf, std::size_t cap) mutable {
            const std::size_t n = mapped_->bytes().substr(at).copy(buf, cap);
            at += n;
            mapped_->release(at);
            on_read(at);
            return n;
        };
        return tokens::token_reader(tokens::decoding_source(std::move(blocks)));
    }
    if (mapped_) {
        return tokens::token_reader(mapped_->bytes(), [this, on_read = std::move(on_read)](std::size_t n) {
            mapped_->release(n);
            on_read(n);
        });
    }
    // Blocks of 256 KiB stay in the processor's cache from the read that
    // fills them to the scan; a pipe holds four of them (input_file).
    return tokens::token_reader(
        [this, on_read = std::move(on_read)](char* buf, std::size_t cap) {
            const std::size_t n = inputs_.read(buf, cap);
            on_read(inputs_.bytes_read());
            return n;
        },
        std::size_t{256} << 10);
}

void batch_input::check_not_shrunk() const {
    if (mapped_) mapped_->check_not_shrunk();
}

}  // namespace stddev
