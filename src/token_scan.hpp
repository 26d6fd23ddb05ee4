// The batch reader's fast loop: runs of plain numerals, the common token,
// found and converted in one pass. ASCII whitespace and the ends of tokens
// are found 32 bytes at a time: with SSE2 (every x86-64 has it) in two
// halves of 16, or with AVX2 where the processor has it, chosen once at run
// time; elsewhere byte by byte, the loop that the vector ones must match
// exactly.
#pragma once

#include <cstddef>
#include <span>

namespace stddev::tokens {

enum class scan_loop { scalar, sse2, avx2 };

// Whether this processor can run `loop`.
bool can_run(scan_loop loop);

// The fastest loop this processor runs.
scan_loop best_scan_loop();

struct plain_run {
    const unsigned char* end;  // where it stopped
    std::size_t count;         // values converted
};

// Converts the run of plain numerals that starts at p, each an ASCII
// numeral with ASCII whitespace or the end of input after it, into `out`,
// stopping when it is full or where some other token begins: a word, a
// byte >= 0x80 inside or next to a token, or, unless `final`, a token that
// reaches `end` and may go on in the next block; those take the general
// path. Gives where it stopped,
// whitespace there skipped. Every loop gives the same.
plain_run convert_plain_run(const unsigned char* p, const unsigned char* end, bool final, std::span<double> out);

// The same with a chosen loop, which the processor must be able to run.
plain_run convert_plain_run(scan_loop loop, const unsigned char* p, const unsigned char* end, bool final,
                            std::span<double> out);

}  // namespace stddev::tokens
