/*
 * Offers the input either as one window over everything or input by input, and keeps count of the
 * bytes read. The constructor settles the route: without file names it tries to map standard
 * input, and whether mapped_ is set then steers whole_window, for_each_input and bytes_read. The
 * windows and sources handed out call back into this object, so it must outlive them and stay in
 * place.
 */
#include "app/batch_input.hpp"

#include "input/decoding_source.hpp"
#include "platform/input_file.hpp"
#include "platform/standard_streams.hpp"
#include "base/program_name.hpp"
#include "text/quoting.hpp"

#include <functional>
#include <utility>

namespace stddev {

namespace {

// The inputs' names, each checked before any is read.
std::vector<std::string> checked_names(const std::vector<std::string>& files) {
    std::vector<std::string> names = files.empty() ? std::vector<std::string>{std::string(standard_input_name)} : files;
    for (const std::string& name : names) platform::check_input(name);
    return names;
}

// Blocks of 256 KiB stay in the processor's cache from the read that fills
// them to the scan; a pipe holds four of them (input_file).
std::unique_ptr<tokens::input_window> blocks_of(pooled_input& inputs) {
    return std::make_unique<tokens::block_window>(std::bind_front(&pooled_input::read, &inputs),
                                                  std::size_t{256} << 10);
}

}  // namespace

// inputs_ is built from names_, so names_ must be declared first in the class: members are
// initialised in declaration order.
batch_input::batch_input(const std::vector<std::string>& files) : names_(checked_names(files)), inputs_(names_) {
    if (files.empty()) {
        if (std::optional<std::uint64_t> size = platform::stdin_file_size(); size && *size > 0) total_ = size;
        mapped_.emplace(program_name);
        // From here on a set mapped_ means that the mapping exists; the other methods test nothing
        // more.
        if (!mapped_->mapped()) mapped_.reset();
    } else {
        total_ = inputs_.total_bytes();
    }
}

// UTF-16 must be decoded: blocks copied out of the mapping, each released
// once copied.
std::size_t batch_input::read_mapped(char* buf, std::size_t cap) {
    // copy gives fewer than cap bytes near the end and 0 once the mapping is used up.
    const std::size_t n = mapped_->bytes().substr(mapped_read_).copy(buf, cap);
    mapped_read_ += n;
    mapped_->release(mapped_read_);
    return n;
}

// n counts from the start of the mapping and is not an increment, so it replaces the count.
void batch_input::release_mapped(std::size_t n) {
    mapped_read_ = n;
    mapped_->release(n);
}

std::uint64_t batch_input::bytes_read() const {
    if (mapped_) return mapped_read_;
    // With a first file of 100 bytes done and 20 read of the second, this gives 100 + 20.
    return done_bytes_ + (current_ ? current_->bytes_read() : inputs_.bytes_read());
}

std::unique_ptr<tokens::input_window> batch_input::whole_window() {
    if (mapped_ && tokens::starts_utf16(mapped_->bytes())) {
        // The window keeps a pointer to the decoder, which therefore lives in a member. A second
        // call replaces it, so the earlier window must no longer be read by then.
        tokens::text_decoder& text = mapped_text_.emplace(std::bind_front(&batch_input::read_mapped, this));
        return std::make_unique<tokens::block_window>(std::bind_front(&tokens::text_decoder::read, &text));
    }
    if (mapped_) {
        return std::make_unique<tokens::mapped_window>(mapped_->bytes(),
                                                       std::bind_front(&batch_input::release_mapped, this));
    }
    return blocks_of(inputs_);
}

tokens::token_reader batch_input::reader() { return tokens::token_reader(whole_window()); }

void batch_input::for_each_input(const std::function<void(one_input&)>& each) {
    if (mapped_) {
        one_input input{names_.front(), whole_window()};
        each(input);
        return;
    }
    for_each_pooled([&each](const std::string& name, pooled_input& one) {
        one_input input{name, blocks_of(one)};
        each(input);
    });
}

void batch_input::for_each_text(
    const std::function<void(const std::string& name, const tokens::block_source& text)>& each) {
    for_each_pooled([&each](const std::string& name, pooled_input& one) {
        // The source points at the input held in current_, so it is valid only during the call of
        // each.
        each(name, std::bind_front(&pooled_input::read, &one));
    });
}

void batch_input::for_each_pooled(const std::function<void(const std::string& name, pooled_input& one)>& each) {
    for (const std::string& name : names_) {
        pooled_input& one = current_.emplace(std::vector<std::string>{name});
        each(name, one);
        // Must come before the reset, which destroys the input that `one` refers to.
        done_bytes_ += one.bytes_read();
        current_.reset();
    }
}

void batch_input::check_mapped_stdin_not_shrunk() const {
    if (mapped_) mapped_->check_not_shrunk();
}

}  // namespace stddev
