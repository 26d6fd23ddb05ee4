// The token reader per byte: next_number and next over an in-memory input
// of the test data's format, against a loop of std::from_chars over tokens
// already split; the fast loop alone with each scan loop; the numeral
// converter against fast_float on tokens already split.
#include "numbers/token_reader.hpp"

#include "numbers/number_grammar.hpp"
#include "numbers/plain_numeral.hpp"
#include "numbers/token_scan.hpp"

#include <fast_float/fast_float.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

namespace {

// One million values of stddev-testdata's format (shortest round trip of
// uniform values in [-1000, 1000]), one per line.
const std::string& sample() {
    static const std::string text = [] {
        std::mt19937_64 rng(1);
        std::string s;
        char buf[32];
        for (int i = 0; i < 1'000'000; ++i) {
            const double u = static_cast<double>(rng() >> 11) * 0x1p-53;
            const double v = -1000.0 + 2000.0 * u;
            s.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
            s.push_back('\n');
        }
        return s;
    }();
    return text;
}

void count_bytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

stddev::tokens::block_source from(const std::string& text) {
    std::size_t pos = 0;
    return [&text, pos](char* buf, std::size_t cap) mutable {
        std::size_t n = text.copy(buf, cap, pos);
        pos += n;
        return n;
    };
}

void BM_next_number(benchmark::State& state) {
    const std::string& text = sample();
    for (auto _ : state) {
        stddev::tokens::token_reader reader(from(text));
        double v, sum = 0;
        while (reader.next_number(v)) sum += v;
        benchmark::DoNotOptimize(sum);
    }
    count_bytes(state, text);
}
BENCHMARK(BM_next_number)->Unit(benchmark::kMillisecond);

void BM_split_and_parse_number(benchmark::State& state) {
    const std::string& text = sample();
    std::string scratch;
    for (auto _ : state) {
        double sum = 0;
        stddev::tokens::for_each_token(text, [&](std::string_view t) {
            if (auto v = stddev::tokens::parse_number(t, scratch)) sum += *v;
        });
        benchmark::DoNotOptimize(sum);
    }
    count_bytes(state, text);
}
BENCHMARK(BM_split_and_parse_number)->Unit(benchmark::kMillisecond);

// The sample's tokens, split beforehand.
const std::vector<std::pair<const char*, const char*>>& sample_tokens() {
    static const auto tokens = [] {
        const std::string& text = sample();
        std::vector<std::pair<const char*, const char*>> t;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t j = text.find('\n', i);
            t.emplace_back(text.data() + i, text.data() + j);
            i = j + 1;
        }
        return t;
    }();
    return tokens;
}

// The fast loop alone over the whole sample in memory, with each scan loop
// the processor runs (0 scalar, 1 SSE2, 2 AVX2).
void BM_plain_run(benchmark::State& state) {
    const auto loop = static_cast<stddev::tokens::scan_loop>(state.range(0));
    if (!stddev::tokens::can_run(loop)) {
        state.SkipWithError("this processor cannot run the loop");
        return;
    }
    const std::string& text = sample();
    const auto begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = begin + text.size();
    std::vector<double> out(4096);
    for (auto _ : state) {
        double sum = 0;
        for (const unsigned char* p = begin;;) {
            const stddev::tokens::plain_run r = stddev::tokens::convert_plain_run(loop, p, end, true, out);
            if (r.count == 0) break;
            for (std::size_t i = 0; i < r.count; ++i) sum += out[i];
            p = r.end;
        }
        benchmark::DoNotOptimize(sum);
    }
    count_bytes(state, text);
}
BENCHMARK(BM_plain_run)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// `convert` on the tokens split beforehand, from the `skip`-th on (the
// newline after each is the padding a converter may read): the sum of the
// values it takes, so that none is thrown away.
template <class Convert>
void convert_split_tokens(benchmark::State& state, Convert convert, std::size_t skip = 0) {
    const auto& tokens = sample_tokens();
    for (auto _ : state) {
        double sum = 0, v;
        for (std::size_t i = skip; i < tokens.size(); ++i) {
            if (convert(tokens[i].first, tokens[i].second, v)) sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    count_bytes(state, sample());
}

// The numeral converter, against fast_float and from_chars on the same
// tokens: what parsing costs.
void BM_plain_numeral_only(benchmark::State& state) { convert_split_tokens(state, stddev::tokens::plain_shape); }
BENCHMARK(BM_plain_numeral_only)->Unit(benchmark::kMillisecond);

// Each loop's conversion (0 scalar, 1 SSE2, 2 AVX2) on the same tokens.
void BM_numeral_only(benchmark::State& state) {
    const auto loop = static_cast<stddev::tokens::scan_loop>(state.range(0));
    if (!stddev::tokens::can_run(loop)) {
        state.SkipWithError("this processor cannot run the loop");
        return;
    }
    // The tokens before the first the converters may read before: 16 bytes
    // or more each.
    const std::size_t skip = stddev::tokens::numeral_reach_before / 16 + 1;
    convert_split_tokens(
        state,
        [loop](const char* b, const char* e, double& v) { return stddev::tokens::numeral_in_loop(loop, b, e, v); },
        skip);
}
BENCHMARK(BM_numeral_only)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_fast_float_only(benchmark::State& state) {
    convert_split_tokens(state, [](const char* b, const char* e, double& v) {
        fast_float::from_chars(b, e, v);
        return true;
    });
}
BENCHMARK(BM_fast_float_only)->Unit(benchmark::kMillisecond);

void BM_from_chars_only(benchmark::State& state) {
    convert_split_tokens(state, [](const char* b, const char* e, double& v) {
        std::from_chars(b, e, v);
        return true;
    });
}
BENCHMARK(BM_from_chars_only)->Unit(benchmark::kMillisecond);

}  // namespace
