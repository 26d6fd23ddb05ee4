// The parsing floor: what merely reading and converting the numbers costs.
// Reads standard input in blocks, splits it at ASCII whitespace byte by
// byte, converts each token with the fastest correct parser at hand into a
// vector, and does the two passes in plain doubles. No Unicode, no grammar
// beyond the parser's own, no library calls.
//
//   floor_from_chars   std::from_chars
//   floor_fast_float   fast_float::from_chars (header-only, inlined)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#ifdef FLOOR_FAST_FLOAT
#include <fast_float/fast_float.h>
namespace conv = fast_float;
#else
#include <charconv>
namespace conv = std;
#endif

static bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int main() {
    std::vector<char> buf(1 << 20);
    std::vector<double> values;
    std::size_t held = 0;
    bool eof = false;
    while (!eof) {
        ssize_t n = read(0, buf.data() + held, buf.size() - held);
        if (n < 0) return 1;
        if (n == 0) eof = true;
        std::size_t end = held + static_cast<std::size_t>(n);
        std::size_t i = 0;
        for (;;) {
            while (i < end && is_space(static_cast<unsigned char>(buf[i]))) ++i;
            std::size_t start = i;
            while (i < end && !is_space(static_cast<unsigned char>(buf[i]))) ++i;
            if (i == end && !eof) {
                // An unfinished token: keep it for the next block.
                std::memmove(buf.data(), buf.data() + start, end - start);
                held = end - start;
                if (held == buf.size()) buf.resize(buf.size() * 2);
                break;
            }
            if (start == i) {
                held = 0;
                break;
            }
            double v;
            auto r = conv::from_chars(buf.data() + start, buf.data() + i, v);
            if (r.ec == std::errc() && r.ptr == buf.data() + i) values.push_back(v);
            if (i == end) {
                held = 0;
                break;
            }
        }
    }
    if (values.size() < 2) {
        std::puts("At least 2 numbers are required to calculate the standard deviation.");
        return 0;
    }
    double total = 0;
    for (double v : values) total += v;
    double mean = total / static_cast<double>(values.size());
    double ss = 0;
    for (double v : values) ss += (v - mean) * (v - mean);
    std::printf("%.6f\n", std::sqrt(ss / static_cast<double>(values.size() - 1)));
    return 0;
}
