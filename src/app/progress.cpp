/*
 * Keeps one status line up to date by overwriting it in place after a carriage return. update
 * drops calls that come before the next due time, otherwise builds the text with line and
 * bytes_text and writes it. shown_ ties it to erase: update raises it to the widest line written,
 * erase blanks that many columns and sets it back to 0.
 */
#include "app/progress.hpp"

#include "platform/standard_streams.hpp"
#include "base/program_error.hpp"
#include "base/program_name.hpp"

#include <cstdio>
#include <iterator>

namespace stddev {

namespace {

constexpr auto first_after = std::chrono::seconds(1);
constexpr auto refresh_every = std::chrono::milliseconds(250);

// "512 B", "12.0 KiB", "3.4 GiB".
std::string bytes_text(double bytes) {
    static constexpr const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // Stops at TiB however large the number is; 1536 is divided once and gives "1.5 KiB".
    while (bytes >= 1024 && unit + 1 < std::size(units)) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
    }
    return text;
}

}  // namespace

progress::progress(bool enabled, std::optional<std::uint64_t> total_bytes)
    : enabled_(enabled), total_(total_bytes), start_(clock::now()), next_(start_ + first_after) {}

std::string progress::line(std::uint64_t bytes, std::optional<std::uint64_t> total_bytes, std::uint64_t value_count,
                           double seconds) {
    std::string text = bytes_text(static_cast<double>(bytes));
    if (total_bytes) {
        // The line ends put between files are read too: never past 100%.
        const std::uint64_t total = *total_bytes;
        const std::uint64_t shown = bytes < total ? bytes : total;
        // A total of 0 counts as 100%, which avoids the division; the cast cuts the fraction off,
        // so 199 of 200 bytes gives 99.
        const int percent =
            total == 0 ? 100 : static_cast<int>(static_cast<double>(shown) * 100 / static_cast<double>(total));
        text = bytes_text(static_cast<double>(shown)) + " of " + bytes_text(static_cast<double>(total)) + " (" +
               std::to_string(percent) + "%)";
    }
    text += ", " + std::to_string(value_count) + " values";
    // The rate takes the unclamped byte count, and is left out when no time has passed.
    if (seconds > 0) text += ", " + bytes_text(static_cast<double>(bytes) / seconds) + "/s";
    return text;
}

void progress::update(std::uint64_t bytes, std::uint64_t value_count) {
    if (!enabled_) return;
    const clock::time_point now = clock::now();
    if (now < next_) return;
    // Counted from now, not from the missed due time, so a late call is not followed by a burst of
    // refreshes.
    next_ = now + refresh_every;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string text = std::string(program_name) + ": " + line(bytes, total_, value_count, seconds);
    // A shorter line than the last one blanks what the last one left.
    const std::size_t length = text.size();
    // After a line of 60 characters, one of 55 gets 5 spaces.
    if (length < shown_) text.append(shown_ - length, ' ');
    try {
        platform::write_all(platform::stream::err, "\r" + text);
        shown_ = length > shown_ ? length : shown_;
    } catch (const io_error&) {
        // A terminal that takes no more output loses the line, not the run.
        enabled_ = false;
    }
}

// A second call finds shown_ at 0 and writes nothing, so the destructor may follow an explicit
// call.
void progress::erase() noexcept {
    if (shown_ == 0) return;
    try {
        std::string blank = "\r";
        blank.append(shown_, ' ');
        blank += '\r';
        platform::write_all(platform::stream::err, blank);
    } catch (...) {}
    shown_ = 0;
}

}  // namespace stddev
