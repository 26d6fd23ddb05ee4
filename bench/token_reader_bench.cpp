// The token reader per byte: next_number and next over an in-memory input
// of the test data's format, against a loop of std::from_chars over tokens
// already split.
#include "token_reader.hpp"

#include "number_grammar.hpp"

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

void BM_next_and_parse_number(benchmark::State& state) {
    const std::string& text = sample();
    std::string scratch;
    for (auto _ : state) {
        stddev::tokens::token_reader reader(from(text));
        double sum = 0;
        while (auto t = reader.next()) {
            if (auto v = stddev::tokens::parse_number(*t, scratch)) sum += *v;
        }
        benchmark::DoNotOptimize(sum);
    }
    count_bytes(state, text);
}
BENCHMARK(BM_next_and_parse_number)->Unit(benchmark::kMillisecond);

// The conversion alone, on tokens split beforehand: what parsing costs.
void BM_from_chars_only(benchmark::State& state) {
    const std::string& text = sample();
    std::vector<std::pair<const char*, const char*>> tokens;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = text.find('\n', i);
        tokens.emplace_back(text.data() + i, text.data() + j);
        i = j + 1;
    }
    for (auto _ : state) {
        double sum = 0, v;
        for (auto [b, e] : tokens) {
            std::from_chars(b, e, v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    count_bytes(state, text);
}
BENCHMARK(BM_from_chars_only)->Unit(benchmark::kMillisecond);

}  // namespace
