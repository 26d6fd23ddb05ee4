// A main for a fuzz target without libFuzzer: runs the target once on the
// contents of each file named, and of each file in each folder named, in
// turn, and says which. A fault aborts, as under libFuzzer; a file that
// cannot be read is an error (status 1).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

// The files of `arg`: itself, or the regular files in it, by name.
std::vector<fs::path> files_of(const fs::path& arg) {
    std::error_code ec;
    if (!fs::is_directory(arg, ec)) return {arg};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& path : files_of(argv[i])) {
            const std::string name = path.string();
            std::ifstream in(path, std::ios::binary);
            const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.is_open() || in.bad()) {
                std::fprintf(stderr, "replay: cannot read %s\n", name.c_str());
                return 1;
            }
            std::printf("replaying %s (%zu bytes)\n", name.c_str(), input.size());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
            ++replayed;
        }
    }
    std::printf("%zu inputs replayed\n", replayed);
    return 0;
}
