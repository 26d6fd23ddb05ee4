#include "numbers/token_scan.hpp"

#include "numbers/conversion_ladder.hpp"
#include "numbers/plain_numeral.hpp"
#include "numbers/plain_numeral_avx2.hpp"

#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define STDDEV_SCAN_X86 1
#endif

namespace stddev::tokens {

namespace {

// Rung 4 of the ladder for a token the plain converters decline: one sign,
// then fast_float over the rest, which must take it all.
[[gnu::noinline]] bool general_token(const char* first, const char* last, double& v) {
    if (first == last) return false;
    const numeral_sign sign = sign_of(*first);
    return general_numeral(first + sign.length, last, sign.negative, v);
}

// The value of the token [first, last) when it is a plain numeral, the
// converter reading a few bytes past its end. Inlined into each loop.
[[gnu::always_inline]] inline bool token_value(const unsigned char* first, const unsigned char* last, double& v) {
    const auto f = reinterpret_cast<const char*>(first);
    const auto l = reinterpret_cast<const char*>(last);
    return plain_shape(f, l, v) || general_token(f, l, v);
}

// The same, called: for the tokens that stop the vector loops.
[[gnu::noinline]] bool stopped_token_value(const unsigned char* first, const unsigned char* last, double& v) {
    return token_value(first, last, v);
}

// The same for a token at the very end of the input.
[[gnu::noinline]] bool last_token_value(const unsigned char* first, const unsigned char* last, double& v) {
    const auto f = reinterpret_cast<const char*>(first);
    const auto l = reinterpret_cast<const char*>(last);
    return plain_shape_unpadded(f, l, v) || general_token(f, l, v);
}

// Byte by byte: the loop for processors without the vector ones, for the
// last bytes of a block, and the reference the vector loops must match.
plain_run scalar_run(const unsigned char* p, const unsigned char* const end, bool final, std::span<double> out,
                     std::size_t n = 0) {
    while (n < out.size()) {
        while (p < end && is_ascii_space(*p)) ++p;
        if (p == end) break;
        const unsigned char* e = p;
        while (e < end && !is_ascii_space(*e) && *e < 0x80) ++e;
        // A byte >= 0x80 in or after the token, or a token that may go on.
        if (e < end ? *e >= 0x80 : !final) break;
        double v;
        const bool padded = static_cast<std::size_t>(end - e) >= plain_numeral_padding;
        if (!(padded ? token_value(p, e, v) : last_token_value(p, e, v))) break;
        out[n++] = v;
        p = e;
    }
    return {p, n};
}

#if STDDEV_SCAN_X86

// The bits of a block of 64 bytes, the first byte in bit 0.
struct block_masks {
    std::uint64_t space;  // ASCII whitespace
    std::uint64_t high;   // >= 0x80
    std::uint64_t digit;  // ASCII digits (the AVX2 loop only)
    std::uint64_t point;  // '.' (the AVX2 loop only)
};

// The vector form of ascii_spaces: each whitespace range is tested with one signed comparison, after an
// addition that moves its first byte to -128: 0x09..0x0D and 0x1C..0x20
// become -128..-124.
constexpr char shift_tab = static_cast<char>(0x80 - 0x09);
constexpr char shift_separators = static_cast<char>(0x80 - 0x1C);
constexpr char range_limit = -128 + 5;

// The bits of the bytes below bit n (n < 64).
inline std::uint64_t below(int n) { return (std::uint64_t{1} << n) - 1; }

// Four windows of 16 bytes, and the converter that gathers digits eight at
// a time.
struct sse2_loop {
    static block_masks classify(const unsigned char* p) {
        block_masks m{0, 0, 0, 0};
        __m128i v[4];
        __m128i any_high = _mm_setzero_si128();
        for (int i = 0; i < 4; ++i) {
            v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const __m128i limit = _mm_set1_epi8(range_limit);
            const __m128i a = _mm_add_epi8(v[i], _mm_set1_epi8(shift_tab));
            const __m128i b = _mm_add_epi8(v[i], _mm_set1_epi8(shift_separators));
            const __m128i space = _mm_or_si128(_mm_cmpgt_epi8(limit, a), _mm_cmpgt_epi8(limit, b));
            m.space |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(space))} << (16 * i);
            any_high = _mm_or_si128(any_high, v[i]);
        }
        // Which bytes are >= 0x80 only where there are any.
        if (_mm_movemask_epi8(any_high) != 0) {
            for (int i = 0; i < 4; ++i)
                m.high |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(v[i]))} << (16 * i);
        }
        return m;
    }
    static constexpr std::ptrdiff_t reach_before = 0;  // how far before a token's end the converter reads
    static bool first_rung(const block_masks&, const unsigned char* p, int t, int e, double& v) {
        return common_shape(reinterpret_cast<const char*>(p + t), reinterpret_cast<const char*>(p + e), v);
    }
};

// Two windows of 32 bytes, and the converter that gathers all digits in one
// register, the bytes of the block checked as they are classified.
struct avx2_loop {
    [[gnu::target("avx2,bmi,bmi2,lzcnt")]] static block_masks classify(const unsigned char* p) {
        block_masks m{0, 0, 0, 0};
        __m256i v[2];
        for (int i = 0; i < 2; ++i) {
            v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
            const __m256i limit = _mm256_set1_epi8(range_limit);
            const __m256i a = _mm256_add_epi8(v[i], _mm256_set1_epi8(shift_tab));
            const __m256i b = _mm256_add_epi8(v[i], _mm256_set1_epi8(shift_separators));
            const __m256i space = _mm256_or_si256(_mm256_cmpgt_epi8(limit, a), _mm256_cmpgt_epi8(limit, b));
            const __m256i values = _mm256_sub_epi8(v[i], _mm256_set1_epi8('0'));
            const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values);
            const __m256i point = _mm256_cmpeq_epi8(v[i], _mm256_set1_epi8('.'));
            const int shift = 32 * i;
            m.space |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(space))} << shift;
            m.digit |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(digit))} << shift;
            m.point |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(point))} << shift;
        }
        // Which bytes are >= 0x80 only where there are any.
        if (_mm256_movemask_epi8(_mm256_or_si256(v[0], v[1])) != 0) {
            for (int i = 0; i < 2; ++i)
                m.high |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(v[i]))} << (32 * i);
        }
        return m;
    }
    static constexpr std::ptrdiff_t reach_before = plain_numeral_avx2_reach;
    // The token from byte t to byte e of the block at p, its bytes checked
    // from the block's masks.
    [[gnu::target("avx2,bmi,bmi2,lzcnt")]] static bool first_rung(const block_masks& m, const unsigned char* p, int t,
                                                                  int e, double& v) {
        const numeral_sign s = sign_of(static_cast<char>(p[t]));
        const int sign = static_cast<int>(s.length);
        const std::uint64_t token = below(e) & ~below(t + sign);
        const std::uint64_t point = token & m.point;
        if (!detail::digits_and_one_point(token, m.digit, point)) return false;
        const auto digits = static_cast<std::uint32_t>(e - t - sign - (point != 0 ? 1 : 0));
        if (digits - 1 >= 19) return false;
        // The point's byte counted from 32 bytes before the end, or 0.
        const auto from_end = static_cast<std::uint32_t>(e - static_cast<int>(_tzcnt_u64(point)));
        const std::uint32_t at = point != 0 ? 32 - from_end : 0;
        return checked_common_shape_avx2(reinterpret_cast<const char*>(p + e), digits, at,
                                         point != 0 ? from_end - 1 : 0, s.negative, v);
    }
};

// How far from a block's start the loops read: the block, and the most
// the converters read past it.
constexpr std::ptrdiff_t block_reach = 64 + 40;
static_assert(plain_numeral_padding <= 40 && plain_numeral_avx2_reach <= 40);

// Why the blocks stopped, and where.
struct block_stop {
    enum { near_end, full, other_token, declined, long_token } why;
    const unsigned char* at;   // near_end: where to go on; full: after the last token; else the token
    const unsigned char* end;  // declined: the token's end
};

// A block of 64 bytes at a time, every token that ends in it found from
// its masks: a token starts at a byte that is no whitespace after one that
// is, and ends at the next whitespace; a byte >= 0x80 counts as a token's
// here, and a token that holds one stops the run at its start. The block
// always starts at whitespace or at a token's first byte, so the starts
// and ends alternate. A token that runs on past the block starts the next
// one. Each token goes to the loop's converter for the common shapes, which
// makes no call, so that the loop keeps what it needs in registers; it
// stops at a token that converter declines, one of 64 bytes or more, and
// where a block and the converter's reach no longer fit before the end.
template <typename loop>
[[gnu::always_inline]] inline block_stop convert_blocks(const unsigned char* const reach_from, const unsigned char* p,
                                                        const unsigned char* const end, std::span<double> out,
                                                        std::size_t& n) {
    for (;;) {
        if (end - p < block_reach) return {block_stop::near_end, p, nullptr};
        const block_masks m = loop::classify(p);
        std::uint64_t starts = ~m.space & ((m.space << 1) | 1);
        std::uint64_t ends = m.space & (~m.space << 1);
        if (m.high == 0 && (ends & (ends - 1)) != 0) {
            // The usual case, two whole tokens: the block goes on after
            // the second, so that no branch depends on how many it holds.
            const int t0 = __builtin_ctzll(starts);
            const int e0 = __builtin_ctzll(ends);
            const int t1 = __builtin_ctzll(starts & (starts - 1));
            const int e1 = __builtin_ctzll(ends & (ends - 1));
            if constexpr (loop::reach_before > 0) {
                if (p + e0 < reach_from) return {block_stop::declined, p + t0, p + e0};
            }
            if (!loop::first_rung(m, p, t0, e0, out[n])) return {block_stop::declined, p + t0, p + e0};
            if (++n == out.size()) return {block_stop::full, p + e0, nullptr};
            if (!loop::first_rung(m, p, t1, e1, out[n])) return {block_stop::declined, p + t1, p + e1};
            if (++n == out.size()) return {block_stop::full, p + e1, nullptr};
            p += e1;
            continue;
        }
        const unsigned char* stop = nullptr;
        if (m.high != 0) {
            // Only the tokens before the one that holds the first such byte.
            const std::uint64_t first_high = m.high & (~m.high + 1);
            const int at = 63 - std::countl_zero(starts & (first_high | (first_high - 1)));
            starts &= below(at);
            ends &= below(at);
            stop = p + at;
        }
        while (ends != 0) {
            // Each end has a start before it.
            const int t = __builtin_ctzll(starts);
            const int e = __builtin_ctzll(ends);
            starts &= starts - 1;
            ends &= ends - 1;
            if constexpr (loop::reach_before > 0) {
                if (p + e < reach_from) return {block_stop::declined, p + t, p + e};
            }
            if (!loop::first_rung(m, p, t, e, out[n])) return {block_stop::declined, p + t, p + e};
            if (++n == out.size()) return {block_stop::full, p + e, nullptr};
        }
        if (stop != nullptr) return {block_stop::other_token, stop, nullptr};
        if (starts == 1) return {block_stop::long_token, p, nullptr};
        // Whitespace to the end of the block, or a token that goes on into
        // the next.
        p += starts == 0 ? 64 : __builtin_ctzll(starts);
    }
}

// The blocks, and what stops them: the end of a long token found window
// after window, the tokens the common converter declines converted the
// general way, the last bytes by the scalar loop from the same place.
// Inlined into each loop's function, so that it is compiled for that
// loop's instructions.
template <typename loop>
[[gnu::always_inline]] inline plain_run vector_run(const unsigned char* p, const unsigned char* const end, bool final,
                                                   std::span<double> out) {
    // A token that ends before this goes the general way: the converter
    // would read before the run.
    const unsigned char* const reach_from = end - p > loop::reach_before ? p + loop::reach_before : end;
    std::size_t n = 0;
    if (out.empty()) return {p, 0};
    for (;;) {
        const block_stop s = convert_blocks<loop>(reach_from, p, end, out, n);
        const unsigned char* e = s.end;
        switch (s.why) {
        case block_stop::near_end: return scalar_run(s.at, end, final, out, n);
        case block_stop::full:
        case block_stop::other_token: return {s.at, n};
        case block_stop::declined: break;
        case block_stop::long_token:
            for (const unsigned char* q = s.at + 64;; q += 64) {
                if (end - q < block_reach) return scalar_run(s.at, end, final, out, n);
                const block_masks next = loop::classify(q);
                if (const std::uint64_t ends_here = next.space | next.high; ends_here != 0) {
                    e = q + std::countr_zero(ends_here);
                    break;
                }
            }
            if (*e >= 0x80) return {s.at, n};
            break;
        }
        if (!stopped_token_value(s.at, e, out[n])) return {s.at, n};
        if (++n == out.size()) return {e, n};
        p = e;
    }
}

plain_run sse2_run(const unsigned char* p, const unsigned char* end, bool final, std::span<double> out) {
    return vector_run<sse2_loop>(p, end, final, out);
}

[[gnu::target("avx2,bmi,bmi2,lzcnt")]] bool avx2_token_value(const unsigned char* first, const unsigned char* last,
                                                             double& v) {
    const auto f = reinterpret_cast<const char*>(first);
    const auto l = reinterpret_cast<const char*>(last);
    return common_shape_avx2(f, l, v) || stopped_token_value(first, last, v);
}

[[gnu::target("avx2,bmi,bmi2,lzcnt")]] plain_run avx2_run(const unsigned char* p, const unsigned char* end, bool final,
                                                          std::span<double> out) {
    return vector_run<avx2_loop>(p, end, final, out);
}

#endif

}  // namespace

bool can_run(scan_loop loop) {
    switch (loop) {
    case scan_loop::scalar: return true;
#if STDDEV_SCAN_X86
    case scan_loop::sse2: return true;
    case scan_loop::avx2:
        // Also false where the system does not save the AVX registers.
        __builtin_cpu_init();
        if (!(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")))
            return false;
        // LZCNT, which not every compiler's __builtin_cpu_supports knows.
        unsigned a, b, c, d;
        return __get_cpuid(0x80000001, &a, &b, &c, &d) != 0 && (c & bit_LZCNT) != 0;
#endif
    default: return false;
    }
}

scan_loop best_scan_loop() {
    static const scan_loop best = can_run(scan_loop::avx2)   ? scan_loop::avx2
                                  : can_run(scan_loop::sse2) ? scan_loop::sse2
                                                             : scan_loop::scalar;
    return best;
}

std::vector<scan_loop> vector_loops() {
    std::vector<scan_loop> loops;
    for (scan_loop loop : {scan_loop::sse2, scan_loop::avx2}) {
        if (can_run(loop)) loops.push_back(loop);
    }
    return loops;
}

plain_run convert_plain_run(scan_loop loop, const unsigned char* p, const unsigned char* end, bool final,
                            std::span<double> out) {
    switch (loop) {
#if STDDEV_SCAN_X86
    case scan_loop::avx2: return avx2_run(p, end, final, out);
    case scan_loop::sse2: return sse2_run(p, end, final, out);
#endif
    default: return scalar_run(p, end, final, out);
    }
}

bool numeral_in_loop(scan_loop loop, const char* first, const char* last, double& v) {
    static_assert(numeral_reach_before >= plain_numeral_avx2_reach && plain_numeral_padding <= 8);
    const auto f = reinterpret_cast<const unsigned char*>(first);
    const auto l = reinterpret_cast<const unsigned char*>(last);
#if STDDEV_SCAN_X86
    if (loop == scan_loop::avx2) return avx2_token_value(f, l, v);
#else
    (void)loop;
#endif
    return token_value(f, l, v);
}

plain_run convert_plain_run(const unsigned char* p, const unsigned char* end, bool final, std::span<double> out) {
    return convert_plain_run(best_scan_loop(), p, end, final, out);
}

}  // namespace stddev::tokens
