// The string routines as a caller by name reaches them: arguments of any kind
// and size (NIL, texts, numbers up to infinity and NaN, logicals, lists,
// dates) end with a value or the default error handling; the splitting and
// replacing routines keep their promises on the texts they return.
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "platform/script/routines.h"
#include "strings/strings.h"

namespace {

using namespace quern;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string text() {
    const size_t n = std::min<size_t>(byte(), size_ - std::min(at_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    // Now and then a text far longer than the input, of its own bytes.
    if (!s.empty() && byte() == 0xFF) s = std::string(1 << 20, s[0]);
    return s;
  }
  double number() {
    static const double kNumbers[] = {0,
                                      1,
                                      -1,
                                      2,
                                      3,
                                      5,
                                      10,
                                      79,
                                      80,
                                      255,
                                      256,
                                      272,
                                      286,
                                      65536,
                                      2147483647.0,
                                      2147483649.0,
                                      -2147483649.0,
                                      1e15,
                                      -1e15,
                                      1e22,
                                      1e300,
                                      0.5,
                                      -0.5,
                                      1.5,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN()};
    const uint8_t b = byte();
    if (b < std::size(kNumbers)) return kNumbers[b];
    return static_cast<double>(static_cast<int8_t>(b));
  }
  Value value(int depth = 0) {
    switch (byte() % 7) {
      case 0: return Value();
      case 1:
      case 2: return Value(text());
      case 3: return Value::num(number());
      case 4: return Value(byte() % 2 == 0);
      case 5: {
        ValueList items;
        const int n = depth < 3 ? byte() % 5 : 0;
        for (int i = 0; i < n; ++i) items.push_back(value(depth + 1));
        return Value::makeList(std::move(items));
      }
      default: return Value(Date{2451244 + byte()});
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void trap(bool broken) {
  if (broken) __builtin_trap();
}

// What the splitting and replacing routines promise of their results.
void checkPromises(Input& in) {
  const std::string text = in.text();
  const long w1 = static_cast<long>(in.byte() % 40), w2 = static_cast<long>(in.byte() % 40);
  const auto lines = DIVSTR(text, w1, w2);
  for (size_t i = 0; i < lines.size() && w1 > 0 && w2 > 0; ++i)
    trap(static_cast<long>(lines[i].size()) != (i == 0 ? w1 : w2));
  const long n = in.byte() % 8;
  const auto lines2 = DIVSTR2(text, w1, w2, n);
  trap(static_cast<long>(lines2.size()) < n);
  const std::string search = in.text(), replace = in.text();
  const std::string replaced = ALLTRANS(text, search, replace);
  // Where the replacement holds the search text each occurrence is replaced once.
  if (!search.empty() && replace.find(search) == std::string::npos && replaced.size() < (1u << 20))
    trap(replaced.find(search) != std::string::npos);
  std::string rest = text;
  const std::string word = NEXTWORD(rest, search);
  trap(word.size() + rest.size() > text.size());
}

// The fuzzer's program: one runtime for every input, the variables cleared between them.
std::optional<Runtime> program;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  program.emplace();
  registerStringRoutines(routineTable());
  errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  std::cerr.setstate(std::ios::failbit);  // the "Завершить" reports of failing calls cost more than the calls
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  static const std::vector<RoutineTable::Entry> routines = routineTable().entries();
  memvars().clear();
  try {
    if (in.byte() % 4 == 0) {
      checkPromises(in);
      return 0;
    }
    const RoutineTable::Entry& routine = routines[in.byte() % routines.size()];
    std::vector<Value> args;
    for (int n = in.byte() % 5; n > 0; --n) args.push_back(in.value());
    (void)callRoutine(Value(routine.name), std::move(args), "EVAL", routineTable());
  } catch (const ProgramExit&) {
  }
  trap(!errorHandling().callStack().empty());
  return 0;
}
