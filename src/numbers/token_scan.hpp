// The batch reader's fast loop: runs of plain numerals, the common token,
// found and converted in one pass. The input is classified 64 bytes at a
// time, the ASCII whitespace and the bytes >= 0x80 of a block found at once
// and its tokens' starts and ends taken from those masks: with SSE2 (every
// x86-64 has it) in four windows of 16 bytes, or with AVX2, where the
// processor has it, in two of 32, its digits and points as well; chosen
// once at run time. Elsewhere, and for the last bytes of the input, byte by
// byte: the loop that the vector ones must match exactly. Each loop climbs
// the conversion ladder (conversion_ladder.hpp) from its own first rung.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace stddev::tokens {

enum class scan_loop { scalar, sse2, avx2 };

// Whether this processor can run `loop`.
bool can_run(scan_loop loop);

// The fastest loop this processor runs.
scan_loop best_scan_loop();

// The loops other than the scalar one that this processor runs.
std::vector<scan_loop> vector_loops();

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

// How many bytes before a token's end numeral_in_loop may read.
inline constexpr std::size_t numeral_reach_before = 33;

// The value of the token [first, last) as `loop` converts it in its run,
// which the processor must be able to run: false when it is no number, or
// not one the run takes. The 8 bytes after the token and the
// numeral_reach_before bytes before its end must be readable.
bool numeral_in_loop(scan_loop loop, const char* first, const char* last, double& v);

}  // namespace stddev::tokens
