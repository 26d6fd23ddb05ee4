// The reading of a control group's memory limit, from trees laid out as
// Linux shows cgroup v1 and v2 under /proc and /sys.
#include "platform/cgroup_memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using stddev::platform::cgroup_memory_limit;

namespace {

// 2^63 is 9223372036854775808, so the page taken off is 4096 bytes. The cases expect a file
// holding this number to count as no limit: alone it gives 0, and beside 314572800 it leaves that
// one to bind.
constexpr std::uint64_t v1_unlimited = 9223372036854771712u;  // 2^63 less a page

// A root directory of its own, removed at the end.
class fake_root {
public:
    fake_root() {
        // The random number in the name keeps test processes running at the same time out of each
        // other's trees, since create_directories accepts a directory that is already there.
        std::random_device entropy;
        path_ = fs::temp_directory_path() / ("stddev-cgroup-" + std::to_string(entropy()));
        fs::create_directories(path_);
    }
    ~fake_root() {
        // With an error_code, remove_all reports a failure there and doesn't throw
        // filesystem_error, which would end the program if it left a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would hold the same path, and the first of the two to be destroyed would remove the
    // tree under the other.
    fake_root(const fake_root&) = delete;
    fake_root& operator=(const fake_root&) = delete;

    // The path must not begin with a slash: path_ / "/proc" would drop path_ and name the real
    // /proc. Missing parent directories are made first, as ofstream makes none.
    void write(const std::string& relative, const std::string& text) const {
        const fs::path file = path_ / relative;
        fs::create_directories(file.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before a test reads it.
        std::ofstream(file) << text;
    }
    std::string root() const { return path_.string(); }

private:
    fs::path path_;
};

// Lines of /proc/self/cgroup as a v1 system with systemd writes them.
std::string v1_groups(const std::string& memory_group) {
    // A line is an id, its controllers and the group's path. Only the memory line takes the
    // argument; the others name different paths, so taking the wrong line would look up the wrong
    // group. The last line, with no controllers, is the one of v2.
    return "9:name=systemd:/user.slice\n8:pids:/\n4:cpu,cpuacct:/\n3:memory:" + memory_group + "\n0::/\n";
}

TEST(CgroupMemoryLimit, Version2) {
    // The answer is the smallest number from the group up to the top of the mount, with "max"
    // standing for none: "max" below 1048576 gives 1048576. Where the group's own directory is not
    // there, as in the container case, the file at the top still counts.
    struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::uint64_t limit;  // 0: none
    } cases[] = {
        {"the group's limit",
         {{"proc/self/cgroup", "0::/app.slice/run.scope\n"},
          {"sys/fs/cgroup/app.slice/run.scope/memory.max", "314572800\n"},
          {"sys/fs/cgroup/app.slice/memory.max", "max\n"}},
         314572800},
        {"a parent's smaller limit binds",
         {{"proc/self/cgroup", "0::/app.slice/run.scope\n"},
          {"sys/fs/cgroup/app.slice/run.scope/memory.max", "max\n"},
          {"sys/fs/cgroup/app.slice/memory.max", "1048576\n"}},
         1048576},
        {"no limit anywhere",
         {{"proc/self/cgroup", "0::/app.slice/run.scope\n"}, {"sys/fs/cgroup/app.slice/run.scope/memory.max", "max\n"}},
         0},
        {"a container's group is the top of its mount",
         {{"proc/self/cgroup", "0::/docker/abc\n"}, {"sys/fs/cgroup/memory.max", "2097152\n"}},
         2097152},
        {"the root group", {{"proc/self/cgroup", "0::/\n"}, {"sys/fs/cgroup/memory.max", "4194304\n"}}, 4194304},
        {"not a number", {{"proc/self/cgroup", "0::/a\n"}, {"sys/fs/cgroup/a/memory.max", "12x\n"}}, 0},
    };
    // A new tree for each case, so that a limit file left by one can't answer for the next.
    for (const auto& c : cases) {
        fake_root root;
        for (const auto& [path, text] : c.files) root.write(path, text);
        EXPECT_EQ(cgroup_memory_limit(root.root()), c.limit) << c.name;
    }
}

TEST(CgroupMemoryLimit, Version1) {
    // As for v2, but the files lie under the memory controller's own directory. The last case has
    // a limit file of 1024 bytes yet expects 0: the groups must name the memory controller before
    // its files count. Where both versions give a limit, 33554432 and 16777216, the smaller binds.
    struct {
        const char* name;
        std::string groups;
        std::vector<std::pair<std::string, std::string>> files;
        std::uint64_t limit;  // 0: none
    } cases[] = {
        {"the group's limit",
         v1_groups("/jobs/one"),
         {{"sys/fs/cgroup/memory/jobs/one/memory.limit_in_bytes", "314572800\n"},
          {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", std::to_string(v1_unlimited) + "\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", std::to_string(v1_unlimited) + "\n"}},
         314572800},
        {"unlimited, as v1 writes it",
         v1_groups("/jobs/one"),
         {{"sys/fs/cgroup/memory/jobs/one/memory.limit_in_bytes", std::to_string(v1_unlimited) + "\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", std::to_string(v1_unlimited) + "\n"}},
         0},
        {"a parent's smaller limit binds",
         v1_groups("/jobs/one"),
         {{"sys/fs/cgroup/memory/jobs/one/memory.limit_in_bytes", "314572800\n"},
          {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", "104857600\n"}},
         104857600},
        {"the memory controller among others",
         "5:cpu,memory:/x\n",
         {{"sys/fs/cgroup/memory/x/memory.limit_in_bytes", "8388608\n"}},
         8388608},
        {"a container's group is the top of its mount",
         v1_groups("/docker/abc"),
         {{"sys/fs/cgroup/memory/memory.limit_in_bytes", "16777216\n"}},
         16777216},
        {"v1 and v2 both: the smaller",
         "3:memory:/a\n0::/b\n",
         {{"sys/fs/cgroup/memory/a/memory.limit_in_bytes", "33554432\n"}, {"sys/fs/cgroup/b/memory.max", "16777216\n"}},
         16777216},
        {"no controller of memory", "4:cpu:/a\n", {{"sys/fs/cgroup/memory/a/memory.limit_in_bytes", "1024\n"}}, 0},
    };
    for (const auto& c : cases) {
        fake_root root;
        root.write("proc/self/cgroup", c.groups);
        for (const auto& [path, text] : c.files) root.write(path, text);
        EXPECT_EQ(cgroup_memory_limit(root.root()), c.limit) << c.name;
    }
}

TEST(CgroupMemoryLimit, NothingToRead) {
    // An empty root and one that doesn't exist both give 0, the same answer as no limit, and
    // neither may throw.
    fake_root root;
    EXPECT_EQ(cgroup_memory_limit(root.root()), 0);
    EXPECT_EQ(cgroup_memory_limit(root.root() + "/missing"), 0);
}

}  // namespace
