#include "text/line_counter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace stddev {

void line_counter::count(std::string_view piece) {
    if (piece.empty()) return;
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (after_cr_ && *p == '\n') ++p;
    while (p < end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf ? lf : end;
        // The lone CRs before it; one just before the LF is its CRLF.
        ended_ += static_cast<std::uint64_t>(std::count(p, stop, '\r'));
        if (lf == nullptr) break;
        if (lf > p && lf[-1] == '\r') --ended_;
        ++ended_;
        p = lf + 1;
    }
    after_cr_ = piece.back() == '\r';
}

}  // namespace stddev
