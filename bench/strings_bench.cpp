// RUB and DIVSTR on long inputs. A rest of the text copied at every line, or a
// search that restarts from the start, shows as time growing faster than the
// input; the copy baseline gives the bytes-per-second to compare with.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "strings/strings.h"

namespace {

// Amounts that use every group and every word table.
std::vector<double> amounts(size_t count) {
  std::vector<double> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(static_cast<double>((i * 7919 + 123456789) % 1000000000) + 0.37);
  return out;
}

void BM_Rub(benchmark::State& state) {
  const auto values = amounts(1024);
  for (auto _ : state)
    for (double v : values) benchmark::DoNotOptimize(quern::RUB(v));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_Rub);

void BM_RubLargest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quern::RUB(999999999.99));
}
BENCHMARK(BM_RubLargest);

void BM_Tenge(benchmark::State& state) {
  const auto values = amounts(1024);
  for (auto _ : state)
    for (double v : values) benchmark::DoNotOptimize(quern::TENGE(v * 1000 + 999));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_Tenge);

// Words of 1 to 12 letters separated by single spaces.
std::string prose(size_t bytes) {
  std::string text;
  text.reserve(bytes);
  for (size_t i = 0; text.size() < bytes; ++i) {
    text.append(1 + (i * 37) % 12, static_cast<char>('a' + i % 26));
    text += ' ';
  }
  text.resize(bytes);
  return text;
}

// Baseline: the same text cut into lines of the width, without looking for spaces.
void BM_CutBaseline(benchmark::State& state) {
  const std::string text = prose(static_cast<size_t>(state.range(0)));
  const size_t width = 70;
  for (auto _ : state) {
    std::vector<std::string> lines;
    for (size_t from = 0; from < text.size(); from += width) lines.push_back(text.substr(from, width));
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CutBaseline)->Arg(64 << 10)->Arg(1 << 20);

void BM_DivStr(benchmark::State& state) {
  const std::string text = prose(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quern::DIVSTR(text, 70));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DivStr)->Arg(64 << 10)->Arg(1 << 20);

void BM_DivStrNarrow(benchmark::State& state) {
  const std::string text = prose(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quern::DIVSTR(text, 12, 8));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DivStrNarrow)->Arg(64 << 10)->Arg(1 << 20);

void BM_DivStr2(benchmark::State& state) {
  const std::string text = prose(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quern::DIVSTR2(text, 70, 70, 0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DivStr2)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
