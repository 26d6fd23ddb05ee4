// Operand pairs for the tests of the correctly rounded real power: seeded
// families that reach every part of it, and the fixed cases. Plain integer
// and IEEE double steps only, so every platform draws the same pairs.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

namespace power_pairs {

struct pair {
    double x, y;
};

// SplitMix64.
struct rng {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), 53 bits.
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Uniform in [0, n).
    std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }
};

// 2^e for -1074 <= e <= 1023.
inline double pow2(int e) {
    if (e >= -1022) return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
    return std::bit_cast<double>(std::uint64_t{1} << (e + 1074));
}

// A positive double of random significand with binary exponent in [lo, hi].
inline double random_magnitude(rng& g, int lo, int hi) {
    const int e = lo + static_cast<int>(g.below(hi - lo + 1));
    return (1.0 + g.unit()) * pow2(e);
}

// The measurement: base uniform in [0.001, 100], exponent uniform in
// [-50, 50].
inline pair measured(rng& g) {
    const double x = g.uniform(0.001, 100.0);
    return {x, g.uniform(-50.0, 50.0)};
}

constexpr int family_count = 7;

// Pairs in the checked-in random table.
constexpr int random_table_size = 7000;

// Pair number i of family f (0 .. family_count - 1):
//  0 the measurement's ranges;
//  1 any positive base, the exponent aimed at a result anywhere from below
//    the subnormals to beyond the overflow threshold;
//  2 exponents on or near integers, small bases (exact and near-exact
//    results);
//  3 bases near 1 with large exponents;
//  4 tiny and huge bases with small exponents;
//  5 negative bases with integral exponents;
//  6 results that are dyadic: w^(2^k) 2^(e 2^k) to n / 2^k.
inline pair family_pair(int f, rng& g) {
    switch (f) {
    case 0: return measured(g);
    case 1: {
        const double x = random_magnitude(g, -1074, 1023);
        // log2 of the aimed result, in [-1090, 1040], and y = that / log2 x
        // to a few digits (the exact aim does not matter).
        const double aim = g.uniform(-1090.0, 1040.0);
        const auto bits = std::bit_cast<std::uint64_t>(x);
        const double lx = static_cast<double>(static_cast<int>(bits >> 52) - 1023) +
                          (std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull) - 1.0);
        if (lx == 0.0) return {x, aim};
        return {x, aim / lx};
    }
    case 2: {
        const double x = g.uniform(0.0, 1.0) < 0.5
                             ? static_cast<double>(2 + g.below(200)) / static_cast<double>(1 + g.below(16))
                             : random_magnitude(g, -8, 8);
        const double n = static_cast<double>(g.below(81) - 40);
        const double nudge = static_cast<double>(g.below(7) - 3) * 0x1p-46;
        return {x, n + nudge};
    }
    case 3: {
        const double d = (g.unit() - 0.5) * pow2(-static_cast<int>(g.below(52)));
        const double x = 1.0 + d;
        // |y| up to 700 2^63: past 2^62 with x this near 1 the result can
        // still be finite.
        return {x, g.uniform(-700.0, 700.0) * pow2(static_cast<int>(g.below(64)))};
    }
    case 4: {
        const double x = g.below(2) == 0 ? random_magnitude(g, -1074, -900) : random_magnitude(g, 900, 1023);
        return {x, g.uniform(-1.2, 1.2)};
    }
    case 5: return {-g.uniform(0.001, 100.0), static_cast<double>(g.below(121) - 60)};
    default: {
        const int k = static_cast<int>(g.below(4));
        const std::int64_t w = 1 + 2 * g.below(k == 0 ? 40 : 6);
        double x = 1.0;
        for (int j = 0; j < (1 << k); ++j) x *= static_cast<double>(w);
        const int e = static_cast<int>(g.below(61)) - 30;
        x *= pow2(e * (1 << k));
        std::int64_t n = 1 + 2 * g.below(20);
        if (w == 1 || g.below(4) == 0) n = -n;
        return {x, static_cast<double>(n) / static_cast<double>(1 << k)};
    }
    }
}

// Fixed cases: hard ones (results close to a midpoint), the exact and
// midpoint results, the boundaries of the range, and the special operands.
inline constexpr pair fixed_pairs[] = {
    // Misrounded by a common C library.
    {3.14, 112.0},
    // 1 - 2^-53 to exponents past 2^62: e^576 and e^-704, finite (the
    // first found by fuzz_math_lib), and e^1024, beyond the doubles.
    {0x1.fffffffffffffp-1, -0x1.2p+62},
    {0x1.fffffffffffffp-1, 0x1.6p+62},
    {0x1.fffffffffffffp-1, -0x1p+63},
    // Hard: the fast path cannot decide them (found by power_check hard).
    {0x1.18b81e724183p+7, 0x1p+5},
    {0x1.f8a6ddce250f4p-1022, -0x1.a79538aa63334p-1},
    {0x1.5ff85135202f3p-8, -0x1.8c29a14f8d64p+3},
    {0x1.fffffffff75e6p-1, 0x1.41ab6409b86cep+12},
    {0x1.00000003963ebp+0, 0x1.1c21f7b2a069ep+26},
    {0x1.1d7599d872328p-334, 0x1.68488f612dd6p+1},
    {0x1.6119cf2121428p+671, 0x1.a1381c2efde48p-2},
    {0x1.4e3c0de8017e2p+4, -0x1.5b4f64b8c26bcp+4},
    {0x1.4eb1f0f6f032cp+802, 0x1.9aabbddbfe374p-1},
    {-0x1.77197702f60ffp+6, -0x1.2p+5},
    {0x1.4295791e6b00ap-384, 0x1.47186bcdfafc1p-3},
    {0x1.2d55555555555p+4, -0x1.3800000000002p+5},
    {0x1.a0cecc9e1d3e8p-3, -0x1.400000000001p+2},
    {0x1.60e65622e90ecp+805, 0x1.81cbe452ebe97p-2},
    {0x1.cad803eb09f56p+8, 0x1.d000000000004p+4},
    {0x1.fd2a1873141f1p+5, -0x1.1c27b2839cdfcp+4},
    {0x0.000000000002ap-1022, 0x1.203ad5d99a2p-9},
    {0x1.8c56d6232f09cp-595, -0x1.7986231fe6d11p+0},
    {0x1.869b3f43754bdp-6, -0x1.1fffffffffff8p+3},
    {0x1.2e66666666666p+4, 0x1.2fffffffffffep+5},
    {0x1.b99c9bdde812fp+3, -0x1.449c07f5051dp+3},
    {0x1.8086e2cfdf722p-7, 0x1.e000000000008p+4},
    {0x1.64f075f2c03dfp+6, 0x1.94fe8715077bcp+4},
    {-0x1.468a9d5d5e7dbp+5, 0x1.ep+4},
    {0x1.13951c518f958p+1009, -0x1.72a2e218d2002p-2},
    {0x1.56a477a715d6ep+2, 0x1.e000000000008p+3},
    {0x1.826061563bdeep-1018, -0x1.f48822fac87cp-5},
    {0x1.258761bfe0e34p+5, 0x1.8257af8ccefdap+5},
    {0x1.a8007603faad2p+8, -0x1.e000000000008p+3},
    {0x1.1ff583c462b0cp-4, 0x1.8p-45},
    {0x1.1b91f2815ada6p-6, -0x1.0fffffffffff8p+4},
    {0x1.1119b5071fec8p+944, -0x1.ab2d734b5314ap-2},
    {0x1.a4f725a7308ep+3, 0x1.0eaebc26f3e48p+5},
    {0x1.20cdb44ea48aap-1012, -0x1.8fb11c619e384p-1},
    // Roots through pow: the cube root of 27 and the fifth root of 2.
    {27.0, 1.0 / 3.0},
    {2.0, 1.0 / 5.0},
    // Midpoints: 10^23 = 5^23 2^23, 5^23 of 54 bits; (2^18 - 1)^3 of 54 bits,
    // also as a square to the power 3/2. Exact: 8191^4 to 3/4.
    {10.0, 23.0},
    {262143.0, 3.0},
    {68718952449.0, 1.5},
    {4501401006735361.0, 0.75},
    // Exact: 3^33 (53 bits), 10^22, 2^-1074, 2^1023, cube and fifth roots
    // that are not representable (so not exact), 0.5 ** 2 ** 0.5.
    {3.0, 33.0},
    {10.0, 22.0},
    {0.5, 1074.0},
    {2.0, 1023.0},
    {0x1p-1022, 0.5},
    {16.0, 0.25},
    {0x1p-1024, 0.0625},
    {4096.0, -0.75},
    // Subnormal midpoints: 2^-1075 ties to 0; 243 2^-1075 to 122 2^-1074;
    // 2^-1075 from a root.
    {0.5, 1075.0},
    {0x1.8p-214, 5.0},
    {0x1p-430, 2.5},
    // Just past half the smallest subnormal, just below the overflow threshold
    // and past it.
    {0x1.0000000000001p-1, 1075.0},
    {2.0, 1023.9999999999999},
    {2.0, 1024.0},
    {0x1.fffffffffffffp+1023, 1.0000000000000002},
    {0x1.fffffffffffffp+1023, 0.9999999999999999},
    {10.0, -323.5},
    {10.0, 308.25},
    // Bases next to 1 with huge exponents.
    {1.0000000000000002, 0x1.62e42fefa39efp+61},
    {0.9999999999999999, -0x1.62e42fefa39efp+61},
    {1.0000000000000002, 4503599627370496.0},
    {0.9999999999999999, 1e300},
    {1.0000000000000002, -1e300},
    // Negative bases, integral exponents.
    {-3.0, 33.0},
    {-10.0, 23.0},
    {-0.5, 1075.0},
    {-2.0, -1074.0},
    {-1.5, 1e20},
    // Special operands (C99 Annex F): zeros, infinities, NaN, -1.
    {0.0, 3.0},
    {-0.0, 3.0},
    {-0.0, 4.0},
    {-0.0, -3.0},
    {-0.0, -0.5},
    {0.0, -1e300},
    {-std::numeric_limits<double>::infinity(), 3.0},
    {-std::numeric_limits<double>::infinity(), -3.0},
    {-std::numeric_limits<double>::infinity(), 0.5},
    {std::numeric_limits<double>::infinity(), -0.5},
    {-1.0, std::numeric_limits<double>::infinity()},
    {-1.0, -std::numeric_limits<double>::infinity()},
    {0.5, std::numeric_limits<double>::infinity()},
    {0.5, -std::numeric_limits<double>::infinity()},
    {2.0, -std::numeric_limits<double>::infinity()},
    {-1.0, 1e300},
    {-1.0, -3.0},
    {std::numeric_limits<double>::quiet_NaN(), 0.0},
    {1.0, std::numeric_limits<double>::quiet_NaN()},
    {std::numeric_limits<double>::quiet_NaN(), 1.0},
    {2.0, std::numeric_limits<double>::quiet_NaN()},
    {-8.0, 1.0 / 3.0},
};

}  // namespace power_pairs
