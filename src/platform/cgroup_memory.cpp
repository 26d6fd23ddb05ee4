#include "platform/cgroup_memory.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>

namespace stddev::platform {

namespace {

// Values at or above this set no limit: v1 writes 2^63 less a page.
constexpr std::uint64_t no_limit = std::uint64_t{1} << 62;

// The limit a cgroup's limit file holds; nothing for "max", the value for
// no limit, 0, or a file that is missing or not understood.
std::optional<std::uint64_t> read_limit(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value == 0 || value >= no_limit) {
        return std::nullopt;
    }
    return value;
}

// The smallest limit in `file` of the group `group` ("/a/b") under the
// mount `mount` and of each group above it, the mount's top included.
std::optional<std::uint64_t> smallest_limit(const std::string& mount, std::string group, const char* file) {
    std::optional<std::uint64_t> smallest;
    for (;;) {
        if (std::optional<std::uint64_t> v = read_limit(mount + group + "/" + file)) {
            smallest = smallest ? std::min(*smallest, *v) : *v;
        }
        const std::size_t slash = group.find_last_of('/');
        if (group.empty() || slash == std::string::npos) return smallest;
        group.erase(slash);
    }
}

bool names_controller(std::string_view controllers, std::string_view name) {
    while (!controllers.empty()) {
        const std::size_t comma = controllers.find(',');
        if (controllers.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) break;
        controllers.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::uint64_t cgroup_memory_limit(const std::string& root) {
    std::string base = root;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::ifstream groups(base + "/proc/self/cgroup");
    std::optional<std::uint64_t> smallest;
    std::string line;
    // Each line is "ID:CONTROLLERS:PATH": "0::PATH" for v2, the memory
    // controller among the CONTROLLERS of v1.
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
        std::string group = line.substr(second + 1);
        if (!group.empty() && group.back() == '/') group.pop_back();
        std::optional<std::uint64_t> v;
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            v = smallest_limit(base + "/sys/fs/cgroup", group, "memory.max");
        } else if (names_controller(controllers, "memory")) {
            v = smallest_limit(base + "/sys/fs/cgroup/memory", group, "memory.limit_in_bytes");
        }
        if (v) smallest = smallest ? std::min(*smallest, *v) : *v;
    }
    return smallest.value_or(0);
}

}  // namespace stddev::platform
