// A block source for the reader tests: its text a few bytes per read, so
// that tokens, characters and byte order marks fall across block edges.
#pragma once

#include "input/block_source.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

inline stddev::tokens::block_source trickle(std::string text, std::size_t step) {
    auto pos = std::make_shared<std::size_t>(0);
    return [text = std::move(text), step, pos](char* buf, std::size_t cap) {
        const std::size_t n = std::min({step, cap, text.size() - *pos});
        text.copy(buf, n, *pos);
        *pos += n;
        return n;
    };
}
