// The test data: files of random values for batch mode.
#include "stddev.hpp"

#include "platform/standard_streams.hpp"
#include "program_error.hpp"
#include "text_format.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace stddev {

namespace {

// One engine for the whole run, seeded from system entropy the first time
// test data is drawn and never again, so each call continues the sequence.
std::mt19937_64& random_engine() {
    static std::mt19937_64 engine = [] {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy(),
                           entropy(), entropy(), entropy(), entropy()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

// The top 53 bits of one draw times 2^-53: exact, and never 1.0, which
// std::generate_canonical can give after rounding.
double uniform_01(std::mt19937_64& engine) { return static_cast<double>(engine() >> 11) * 0x1p-53; }

// A data file open for writing. Lines gather in a large buffer of our own,
// so the system sees a few large writes; stdio's buffering is off so that
// every failure surfaces in a call that is checked here. The destructor
// closes the file on the failure path; close() is the checked way.
class data_file {
public:
    explicit data_file(const char* path) : path_(path), buf_(std::size_t{1} << 20) {
        errno = 0;
        file_ = std::fopen(path, "wb");
        if (file_ == nullptr) fail("cannot open ");
        (void)std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    data_file(const data_file&) = delete;
    data_file& operator=(const data_file&) = delete;
    ~data_file() {
        if (file_ != nullptr) (void)std::fclose(file_);
    }

    // Appends the text of `v` and a line end.
    void put(double v) {
        if (buf_.size() - used_ < text::shortest_max + platform::line_end.size()) drain();
        char* p = text::shortest(buf_.data() + used_, v);
        p = std::copy(platform::line_end.begin(), platform::line_end.end(), p);
        used_ = static_cast<std::size_t>(p - buf_.data());
    }

    // Writes what is left and closes the file; a full disk often shows
    // only here.
    void close() {
        drain();
        std::FILE* f = std::exchange(file_, nullptr);
        errno = 0;
        if (std::fflush(f) != 0) {
            const int err = errno;
            (void)std::fclose(f);
            errno = err;
            fail("cannot write ");
        }
        errno = 0;
        if (std::fclose(f) != 0) fail("cannot write ");
    }

private:
    void drain() {
        errno = 0;
        if (std::fwrite(buf_.data(), 1, used_, file_) != used_) fail("cannot write ");
        used_ = 0;
    }

    [[noreturn]] void fail(const char* what) const {
        // A stream may fail without saying why; EIO is the generic reason.
        const int err = errno != 0 ? errno : EIO;
        throw_io_error((what + path_).c_str(), err);
    }

    std::string path_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
    std::FILE* file_ = nullptr;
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
