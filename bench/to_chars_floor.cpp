// The formatting floor for the million-value test data file: the same
// random values as stddev-testdata, written with plain std::to_chars
// (shortest, its own choice of layout) into a 1 MiB buffer flushed with
// fwrite. No layout rules, no checks beyond the last one: what writing
// the file costs at least.
//
//   g++ -std=c++20 -O2 -ffp-contract=off -o /tmp/to_chars_floor bench/to_chars_floor.cpp
//   /tmp/to_chars_floor [PATH]        (default: floor_data2.txt)
#include <charconv>
#include <cstdio>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "floor_data2.txt";
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::perror(path);
        return 1;
    }
    std::random_device entropy;
    std::mt19937_64 engine(entropy());
    std::vector<char> buf(std::size_t{1} << 20);
    std::size_t used = 0;
    for (int i = 0; i < 1000000; ++i) {
        if (buf.size() - used < 32) {
            std::fwrite(buf.data(), 1, used, f);
            used = 0;
        }
        const double u = static_cast<double>(engine() >> 11) * 0x1p-53;
        const double scaled = 2000.0 * u;
        const double value = -1000.0 + scaled;
        char* end = std::to_chars(buf.data() + used, buf.data() + buf.size(), value).ptr;
        *end++ = '\n';
        used = static_cast<std::size_t>(end - buf.data());
    }
    std::fwrite(buf.data(), 1, used, f);
    if (std::fclose(f) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}
