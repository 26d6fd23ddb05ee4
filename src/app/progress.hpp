// The status line of a long batch run on standard error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace stddev {

// Shows, once the run has gone on for over a second, one line on standard
// error that says how far the input has been read, refreshed a few times a
// second and erased again before anything else is written. Shows nothing
// when not `enabled`.
class progress {
public:
    // `total_bytes`: the size of the whole input, when it is known.
    progress(bool enabled, std::optional<std::uint64_t> total_bytes);
    ~progress() { erase(); }
    progress(const progress&) = delete;
    progress& operator=(const progress&) = delete;

    // The input read so far. Cheap: it looks at the clock only.
    void update(std::uint64_t bytes, std::uint64_t value_count);

    // Blanks the line, when one is shown, and leaves the cursor at its start.
    void erase() noexcept;

    // The text of the line, without the program's name: "12.0 MiB of
    // 48.0 MiB (25%), 1500000 values, 6.0 MiB/s".
    static std::string line(std::uint64_t bytes, std::optional<std::uint64_t> total_bytes, std::uint64_t value_count,
                            double seconds);

private:
    using clock = std::chrono::steady_clock;

    bool enabled_;
    std::optional<std::uint64_t> total_;
    clock::time_point start_;
    clock::time_point next_;  // when the line is next due
    std::size_t shown_ = 0;   // the length of the line on the screen, 0 for none
};

}  // namespace stddev
