// The floor: what a well-made single-thread program needs for stddev's job
// on its usual input, with none of its grammar, Unicode or library calls.
// A regular file on standard input is mapped, anything else is read in
// 1 MiB blocks; ASCII whitespace is found by a 256-entry table; each token
// is converted in place, where it lies, into a realloc-grown array; then
// two plain passes in doubles, in stddev's order of operations, and the
// same output line: six decimals correctly rounded from the exact binary
// value, "nan" for any NaN, "inf" for an infinity.
//
//   floor_fast_float   fast_float::from_chars (header-only, inlined)
//   floor_from_chars   std::from_chars (libstdc++)
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef FLOOR_FAST_FLOAT
#include <fast_float/fast_float.h>
namespace conv = fast_float;
#else
namespace conv = std;
#endif

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "floor: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// Space, tab to carriage return, and the information separators 0x1C-0x1F.
constexpr std::array<bool, 256> space_table = [] {
    std::array<bool, 256> t{};
    for (const unsigned c : {0x20u, 0x09u, 0x0au, 0x0bu, 0x0cu, 0x0du, 0x1cu, 0x1du, 0x1eu, 0x1fu}) t[c] = true;
    return t;
}();

bool is_space(char c) { return space_table[static_cast<unsigned char>(c)]; }

struct value_array {
    double* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

void push(value_array& a, double v) {
    if (a.size == a.capacity) {
        const std::size_t cap = a.capacity == 0 ? 4096 : a.capacity * 2;
        void* p = std::realloc(a.data, cap * sizeof(double));
        if (p == nullptr) fail("out of memory");
        a.data = static_cast<double*>(p);
        a.capacity = cap;
    }
    a.data[a.size++] = v;
}

// Converts every token of [p, end) that is a number as a whole; the last
// token must end at `end`, not run on past it.
void convert_tokens(const char* p, const char* const end, value_array& values) {
    for (;;) {
        while (p != end && is_space(*p)) ++p;
        if (p == end) return;
        double v;
        const auto r = conv::from_chars(p, end, v);
        if (r.ec == std::errc() && (r.ptr == end || is_space(*r.ptr))) {
            push(values, v);
            p = r.ptr;
            continue;
        }
        while (p != end && !is_space(*p)) ++p;
    }
}

// Maps a regular file from standard input's offset to its end; false when
// standard input is no such file or the mapping fails.
bool convert_mapped(value_array& values) {
    struct stat st;
    if (fstat(0, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    const off_t at = lseek(0, 0, SEEK_CUR);
    if (at < 0 || at > st.st_size) return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, 0, 0);
    if (map == MAP_FAILED) return false;
    madvise(map, size, MADV_SEQUENTIAL);
    char* const base = static_cast<char*>(map);
    const char* const end = base + size;
    const char* p = base + at;
    char* released = base;
    // In 16 MiB windows, each cut after the token it splits; the pages behind
    // a window are dropped, so the file does not stay in the peak memory (as
    // fast as one pass over the whole mapping, within this machine's noise).
    constexpr std::size_t window = std::size_t{16} << 20;
    const auto page_mask = ~(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) - 1);
    while (p != end) {
        const char* stop = static_cast<std::size_t>(end - p) > window ? p + window : end;
        while (stop != end && !is_space(*stop)) ++stop;
        convert_tokens(p, stop, values);
        p = stop;
        char* const page = base + (static_cast<std::size_t>(p - base) & page_mask);
        if (page > released) {
            madvise(released, static_cast<std::size_t>(page - released), MADV_DONTNEED);
            released = page;
        }
    }
    munmap(map, size);
    return true;
}

// Reads standard input in blocks; the unfinished token at a block's end
// moves to the front and the next read follows it.
void convert_read(value_array& values) {
    std::size_t cap = std::size_t{1} << 20;
    char* buf = static_cast<char*>(std::malloc(cap));
    if (buf == nullptr) fail("out of memory");
    std::size_t held = 0;
    for (;;) {
        const ssize_t n = read(0, buf + held, cap - held);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("read error");
        }
        if (n == 0) {
            convert_tokens(buf, buf + held, values);
            break;
        }
        const std::size_t end = held + static_cast<std::size_t>(n);
        std::size_t cut = end;
        while (cut != 0 && !is_space(buf[cut - 1])) --cut;
        convert_tokens(buf, buf + cut, values);
        held = end - cut;
        std::memmove(buf, buf + cut, held);
        if (held == cap) {
            cap *= 2;
            buf = static_cast<char*>(std::realloc(buf, cap));
            if (buf == nullptr) fail("out of memory");
        }
    }
    std::free(buf);
}

void write_line(const char* text, std::size_t len) {
    while (len != 0) {
        const ssize_t n = write(1, text, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write error");
        }
        text += n;
        len -= static_cast<std::size_t>(n);
    }
}

}  // namespace

int main() {
    value_array values;
    if (!convert_mapped(values)) convert_read(values);
    const std::size_t n = values.size;
    if (n < 2) {
        static const char too_few[] = "At least 2 numbers are required to calculate the standard deviation.\n";
        write_line(too_few, sizeof too_few - 1);
        return 0;
    }
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) total = total + values.data[i];
    const double mean = total / static_cast<double>(n);
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = values.data[i] - mean;
        squares = squares + d * d;
    }
    const double sd = std::sqrt(squares / static_cast<double>(n - 1));
    std::array<char, 320> line;
    char* end;
    if (std::isnan(sd)) {
        std::memcpy(line.data(), "nan", 3);
        end = line.data() + 3;
    } else {
        end = std::to_chars(line.data(), line.data() + line.size() - 1, sd, std::chars_format::fixed, 6).ptr;
    }
    *end++ = '\n';
    write_line(line.data(), static_cast<std::size_t>(end - line.data()));
    std::free(values.data);
    return 0;
}
