// The fast viewer on a large file, headless: opening it, then End, PgUp x100,
// Home, PgDn x100, each key timed from the moment it is typed to the moment
// the viewer waits for the next one (the action and the page drawn).
//
//   tview_bench FILE
//
// Prints milliseconds per key and the process's peak memory before and after.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/runtime/runtime.h"
#include "viewer/viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Types the script and notes the time of every wait.
class TimedKeys final : public quern::KeySource {
 public:
  explicit TimedKeys(std::vector<std::string> names) : names_(std::move(names)) {}
  quern::KeyPress wait() override {
    waits.push_back(Clock::now());
    if (next_ < names_.size()) return *quern::keyByName(names_[next_++]);
    return quern::keyPressOf(quern::key::kEsc);
  }
  std::optional<quern::KeyPress> look() override { return wait(); }
  bool pending() override { return false; }
  std::vector<Clock::time_point> waits;

 private:
  std::vector<std::string> names_;
  size_t next_ = 0;
};

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::vector<std::string> script{"End"};
  script.insert(script.end(), 100, "PgUp");
  script.push_back("Home");
  script.insert(script.end(), 100, "PgDn");

  TimedKeys keys(script);
  quern::Runtime runtime;
  quern::keyboard().setSource(&keys);
  const long before = peakKb();
  const Clock::time_point start = Clock::now();
  quern::TVIEW(quern::files(), argv[1], 1, 1, 23, 78, 0);
  const long after = peakKb();
  if (keys.waits.size() != script.size() + 1) {
    std::fprintf(stderr, "the viewer did not open %s\n", argv[1]);
    return 1;
  }
  // keys.waits[i] is when key i was typed; key i's time runs to waits[i + 1].
  auto key = [&](size_t i) { return ms(keys.waits[i], keys.waits[i + 1]); };
  auto summary = [&](const char* name, size_t from, size_t count) {
    double total = 0, worst = 0;
    for (size_t i = from; i < from + count; ++i) {
      total += key(i);
      worst = std::max(worst, key(i));
    }
    std::printf("tview %-10s mean %8.4f ms  max %8.4f ms  (%zu keys)\n", name, total / static_cast<double>(count),
                worst, count);
  };
  std::printf("tview open       %8.4f ms (first page drawn)\n", ms(start, keys.waits[0]));
  summary("End", 0, 1);
  summary("PgUp", 1, 100);
  summary("Home", 101, 1);
  summary("PgDn", 102, 100);
  std::printf("tview peak memory %ld KB before the viewer, %ld KB after (whole process)\n", before, after);
  std::printf("tview last page top row: %s\n", quern::console().cells().rowText(1).c_str());
  return 0;
}
