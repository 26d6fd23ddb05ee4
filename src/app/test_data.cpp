// The test data: files of random values for batch mode.
#include "app/test_data.hpp"

#include "platform/replacing_file.hpp"
#include "platform/standard_streams.hpp"
#include "text/text_format.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace stddev {

namespace {

// One engine for the whole run, seeded from system entropy the first time
// test data is drawn and never again, so each call continues the sequence.
std::mt19937_64& random_engine() {
    static std::mt19937_64 engine = [] {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

// The top 53 bits of one draw times 2^-53: exact, and never 1.0, which
// std::generate_canonical can give after rounding.
double uniform_01(std::mt19937_64& engine) { return static_cast<double>(engine() >> 11) * 0x1p-53; }

// A data file being written. Lines gather in a large buffer of our own, so
// the system sees a few large writes. The file replaces the earlier one
// only once complete (platform::replacing_file): a failure leaves that one
// whole and nothing half written.
class data_file {
public:
    explicit data_file(const char* path) : file_(path), buf_(std::size_t{1} << 20) {}

    // Appends the text of `v` and a line end.
    void put(double v) {
        if (buf_.size() - used_ < text::shortest_max + platform::line_end.size()) drain();
        char* p = text::shortest(buf_.data() + used_, v);
        p = std::copy(platform::line_end.begin(), platform::line_end.end(), p);
        used_ = static_cast<std::size_t>(p - buf_.data());
    }

    // Writes what is left and puts the file in place; a full disk often
    // shows only here.
    void close() {
        drain();
        file_.commit();
    }

private:
    void drain() {
        file_.write(std::string_view(buf_.data(), used_));
        used_ = 0;
    }

    platform::replacing_file file_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
};

void write_data_file(const test_data_file& file) {
    constexpr double a = -1000.0;
    constexpr double b = 1000.0;
    std::mt19937_64& engine = random_engine();
    data_file out(file.path);
    for (std::size_t i = 0; i < file.count; ++i) {
        const double u = uniform_01(engine);
        // Two statements, two roundings: no fused multiply-add.
        const double scaled = (b - a) * u;
        const double value = a + scaled;
        out.put(value);
    }
    out.close();
}

}  // namespace

void generate_test_data() {
    generate_test_data([](const test_data_file&) {});
}

void generate_test_data(const std::function<void(const test_data_file&)>& on_written) {
    for (const test_data_file& file : test_data_files) {
        write_data_file(file);
        on_written(file);
    }
}

}  // namespace stddev
