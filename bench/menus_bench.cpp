// READMENU and MULTIMENU headless over 1,000 and 1,000,000 items through one
// fixed key script. The time reported is per key: from the first key the menu
// reads to the key after the script, so opening the menu (formatting the whole
// array, which is linear) is shown apart, as open_ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "menus/menus.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/runtime/runtime.h"

namespace quern {
namespace {

using Clock = std::chrono::steady_clock;

// Types the script, then Esc; notes when the first key is asked for and when
// the one after the script is.
class TimedScript : public KeySource {
 public:
  explicit TimedScript(const std::vector<int>& codes) : codes_(codes) {}
  KeyPress wait() override {
    if (next_ == 0) first_ = Clock::now();
    if (next_ == codes_.size()) {
      last_ = Clock::now();
      ++next_;
      return keyPressOf(key::kEsc);
    }
    return keyPressOf(codes_[next_++ % codes_.size()]);
  }
  std::optional<KeyPress> look() override { return wait(); }
  bool pending() override { return false; }
  double keyLoopSeconds() const { return std::chrono::duration<double>(last_ - first_).count(); }
  Clock::time_point first() const { return first_; }

 private:
  const std::vector<int>& codes_;
  size_t next_ = 0;
  Clock::time_point first_, last_;
};

// Down, PgDn, End, Home and the moves back, twice over; MULTIMENU's marks besides.
std::vector<int> script(bool marks) {
  std::vector<int> keys;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 20; ++i) keys.push_back(key::kDown);
    for (int i = 0; i < 20; ++i) keys.push_back(key::kPgDn);
    keys.push_back(key::kEnd);
    for (int i = 0; i < 10; ++i) keys.push_back(key::kUp);
    for (int i = 0; i < 10; ++i) keys.push_back(key::kPgUp);
    keys.push_back(key::kHome);
    if (marks)
      for (int i = 0; i < 20; ++i) keys.push_back(key::kSpace);
  }
  return keys;
}

Value menuArray(long count) {
  ValueList items;
  items.reserve(static_cast<size_t>(count));
  for (long i = 1; i <= count; ++i) items.emplace_back("Article " + std::to_string(i));
  return Value::makeList(std::move(items));
}

template <typename Run>
void driveMenu(benchmark::State& state, bool marks, Run run) {
  const Value items = menuArray(state.range(0));
  const std::vector<int> keys = script(marks);
  double openSeconds = 0;
  for (auto _ : state) {
    TimedScript source(keys);
    Runtime runtime;  // each run in a program of its own
    keyboard().setSource(&source);
    const auto start = Clock::now();
    run(items);
    openSeconds += std::chrono::duration<double>(source.first() - start).count();
    state.SetIterationTime(source.keyLoopSeconds() / static_cast<double>(keys.size()));
  }
  state.counters["keys"] = static_cast<double>(keys.size());
  state.counters["open_ms"] = 1000 * openSeconds / static_cast<double>(state.iterations());
}

void BM_ReadMenuPerKey(benchmark::State& state) {
  driveMenu(state, false, [](const Value& items) { benchmark::DoNotOptimize(READMENU(2, 10, 21, 60, items)); });
}

void BM_MultiMenuPerKey(benchmark::State& state) {
  driveMenu(state, true, [](const Value& items) { benchmark::DoNotOptimize(MULTIMENU(2, 10, 21, 60, items)); });
}

BENCHMARK(BM_ReadMenuPerKey)
    ->Arg(1'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);
BENCHMARK(BM_MultiMenuPerKey)
    ->Arg(1'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);

}  // namespace
}  // namespace quern

BENCHMARK_MAIN();
