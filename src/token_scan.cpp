#include "token_scan.hpp"

#include "number_grammar.hpp"
#include "plain_numeral.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#define STDDEV_SCAN_X86 1
#endif

namespace stddev::tokens {

namespace {

constexpr std::array<bool, 256> make_spaces() {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    return t;
}
// ASCII whitespace: tab to carriage return, the information separators, space.
constexpr std::array<bool, 256> spaces = make_spaces();

inline bool is_space(unsigned char c) { return spaces[c]; }

// A numeral the plain converter declines, converted as the general reader
// would: one sign, then fast_float over the rest, which must take it all.
[[gnu::noinline]] bool convert_other_numeral(const char* first, const char* last, double& v) {
    std::string_view rest(first, static_cast<std::size_t>(last - first));
    const bool negative = take_sign(rest);
    const char* q = rest.data();
    if (q == last || !((*q >= '0' && *q <= '9') || *q == '.')) return false;
    if (convert_prefix(q, last, v) != last) return false;
    if (negative) v = -v;
    return true;
}

// The value of the token [first, last) when it is a plain numeral, the
// converter reading a few bytes past its end. Inlined into each loop.
[[gnu::always_inline]] inline bool convert_token(const unsigned char* first, const unsigned char* last, double& v) {
    const auto f = reinterpret_cast<const char*>(first);
    const auto l = reinterpret_cast<const char*>(last);
    return convert_plain_numeral(f, l, v) || convert_other_numeral(f, l, v);
}

// The same for a token at the very end of the input.
[[gnu::noinline]] bool convert_last_token(const unsigned char* first, const unsigned char* last, double& v) {
    const auto f = reinterpret_cast<const char*>(first);
    const auto l = reinterpret_cast<const char*>(last);
    return convert_plain_numeral_unpadded(f, l, v) || convert_other_numeral(f, l, v);
}

// Byte by byte: the loop for processors without the vector ones, for the
// last bytes of a block, and the reference the vector loops must match.
plain_run scalar_run(const unsigned char* p, const unsigned char* const end, bool final, std::span<double> out,
                     std::size_t n = 0) {
    while (n < out.size()) {
        while (p < end && is_space(*p)) ++p;
        if (p == end) break;
        const unsigned char* e = p;
        while (e < end && !is_space(*e) && *e < 0x80) ++e;
        // A byte >= 0x80 in or after the token, or a token that may go on.
        if (e < end ? *e >= 0x80 : !final) break;
        double v;
        const bool padded = static_cast<std::size_t>(end - e) >= plain_numeral_padding;
        if (!(padded ? convert_token(p, e, v) : convert_last_token(p, e, v))) break;
        out[n++] = v;
        p = e;
    }
    return {p, n};
}

#if STDDEV_SCAN_X86

// The bits of one window of bytes, the first byte in bit 0.
struct window_masks {
    std::uint32_t space;  // ASCII whitespace
    std::uint32_t high;   // >= 0x80
};

// Each whitespace range is tested with one signed comparison, after an
// addition that moves its first byte to -128: 0x09..0x0D and 0x1C..0x20
// become -128..-124.
constexpr char shift_tab = static_cast<char>(0x80 - 0x09);
constexpr char shift_separators = static_cast<char>(0x80 - 0x1C);
constexpr char range_limit = -128 + 5;

struct sse2_window {
    static constexpr int width = 16;
    static window_masks classify(const unsigned char* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i limit = _mm_set1_epi8(range_limit);
        const __m128i a = _mm_add_epi8(v, _mm_set1_epi8(shift_tab));
        const __m128i b = _mm_add_epi8(v, _mm_set1_epi8(shift_separators));
        const __m128i space = _mm_or_si128(_mm_cmpgt_epi8(limit, a), _mm_cmpgt_epi8(limit, b));
        return {static_cast<std::uint32_t>(_mm_movemask_epi8(space)), static_cast<std::uint32_t>(_mm_movemask_epi8(v))};
    }
};

struct avx2_window {
    static constexpr int width = 32;
    [[gnu::target("avx2")]] static window_masks classify(const unsigned char* p) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i limit = _mm256_set1_epi8(range_limit);
        const __m256i a = _mm256_add_epi8(v, _mm256_set1_epi8(shift_tab));
        const __m256i b = _mm256_add_epi8(v, _mm256_set1_epi8(shift_separators));
        const __m256i space = _mm256_or_si256(_mm256_cmpgt_epi8(limit, a), _mm256_cmpgt_epi8(limit, b));
        return {static_cast<std::uint32_t>(_mm256_movemask_epi8(space)),
                static_cast<std::uint32_t>(_mm256_movemask_epi8(v))};
    }
};

// A window at a time: the first byte that is not whitespace starts the
// token, the next that is whitespace or >= 0x80 ends it. Near the end of
// the input, where a window and the converter's padding no longer fit,
// the scalar loop goes on from the same place. Inlined into each loop's
// function, so that it is compiled for that loop's instructions.
template <typename window>
[[gnu::always_inline]] inline plain_run vector_run(const unsigned char* p, const unsigned char* const end, bool final,
                                                   std::span<double> out) {
    constexpr std::ptrdiff_t reach = window::width + static_cast<std::ptrdiff_t>(plain_numeral_padding);
    std::size_t n = 0;
    while (n < out.size()) {
        if (end - p < reach) return scalar_run(p, end, final, out, n);
        const window_masks m = window::classify(p);
        const std::uint32_t not_space = ~m.space & (window::width == 32 ? ~std::uint32_t{0} : 0xFFFF);
        if (not_space == 0) {
            p += window::width;
            continue;
        }
        const int at = std::countr_zero(not_space);
        const unsigned char* const token = p + at;
        // A token that starts with a byte >= 0x80 ends where it starts, and
        // leaves below like one that ends at such a byte.
        const unsigned char* e;
        if (const std::uint32_t ends = (m.space | m.high) >> at; ends != 0) {
            e = token + std::countr_zero(ends);
        } else {
            // The token runs on past this window.
            const unsigned char* q = p + window::width;
            for (;;) {
                if (end - q < reach) return scalar_run(token, end, final, out, n);
                const window_masks next = window::classify(q);
                if (const std::uint32_t ends_here = next.space | next.high; ends_here != 0) {
                    e = q + std::countr_zero(ends_here);
                    break;
                }
                q += window::width;
            }
        }
        double v;
        if (*e >= 0x80 || !convert_token(token, e, v)) return {token, n};
        out[n++] = v;
        p = e;
    }
    return {p, n};
}

plain_run sse2_run(const unsigned char* p, const unsigned char* end, bool final, std::span<double> out) {
    return vector_run<sse2_window>(p, end, final, out);
}

[[gnu::target("avx2")]] plain_run avx2_run(const unsigned char* p, const unsigned char* end, bool final,
                                           std::span<double> out) {
    return vector_run<avx2_window>(p, end, final, out);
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
        return __builtin_cpu_supports("avx2");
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

plain_run convert_plain_run(const unsigned char* p, const unsigned char* end, bool final, std::span<double> out) {
    return convert_plain_run(best_scan_loop(), p, end, final, out);
}

}  // namespace stddev::tokens
