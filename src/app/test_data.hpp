// The test data: files of random values for batch mode.
#pragma once

#include <cstddef>
#include <functional>

namespace stddev {

// The directory the test data goes into, relative to the working directory.
inline constexpr const char* test_data_dir = "./standard_deviation_data";

// One file of test data: its path and how many values it holds.
struct test_data_file {
    const char* path;
    std::size_t count;
};

// The files generate_test_data writes, in the order it writes them.
inline constexpr test_data_file test_data_files[] = {
    {"./standard_deviation_data/data.txt", 1000},
    {"./standard_deviation_data/data1.txt", 10},
    {"./standard_deviation_data/data2.txt", 1000000},
};

// Writes each of test_data_files anew with its count of random reals
// uniform in [-1000, 1000], one per line in the shortest text that reads
// back to the same double (text::shortest) and a line end. The generator
// is seeded from system entropy on first use, so every call writes new
// values. Each file replaces the earlier one only once complete and closed
// (platform::replacing_file); until then a kill leaves nothing of it (but
// SIGKILL where the file system has no O_TMPFILE). One that exists and is
// not a regular file (a FIFO, a device) is written in place. Does not
// create test_data_dir: without it the first open fails and nothing is
// written. Throws io_error "cannot open PATH: REASON" or "cannot write
// PATH: REASON" (the final flush and close included); files finished
// before keep their new content, the one being written keeps its earlier
// content, and no temporary file is left.
void generate_test_data();

// Same, calling `on_written` with each file as soon as it is complete
// (written and closed), before the next is opened; so when one fails, the
// calls so far name exactly the files written.
void generate_test_data(const std::function<void(const test_data_file&)>& on_written);

}  // namespace stddev
