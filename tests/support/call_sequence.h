// A sequence of pack() and memoPack() calls on the current area, made one way
// or the other: with the work left due (observed only by the caller's close),
// or observed after each call, which carries each out at once; the
// compactions with their answers or without (memoPackLater()). Shared by the
// deferred-work test and its fuzzer, so both compare the same thing.
#pragma once

#include <string>
#include <vector>

#include "platform/table/tables.h"

namespace quern::test {

struct TableCall {
  bool pack;
  int blockSize;  // a compaction's; 0: none given
};

// Makes the calls; returns each compaction's answer, T or F. Unanswered, the
// compactions are made with memoPackLater() and each answer is "-".
inline std::string makeCalls(Tables& t, const std::vector<TableCall>& calls, bool observeEach, bool answered = true) {
  std::string answers;
  for (const TableCall& c : calls) {
    if (c.pack) {
      t.pack();
    } else {
      MemoPackOptions o;
      if (c.blockSize != 0) o.blockSize = c.blockSize;
      if (answered) {
        answers += t.memoPack(o) ? 'T' : 'F';
      } else {
        t.memoPackLater(o);
        answers += '-';
      }
    }
    if (observeEach) t.recordCount();
  }
  return answers;
}

// "M P M16": the calls as the test names show them.
inline std::string describeCalls(const std::vector<TableCall>& calls, const char* separator = " ") {
  std::string s;
  for (const TableCall& c : calls) {
    if (!s.empty()) s += separator;
    s += c.pack ? "P" : "M" + (c.blockSize ? std::to_string(c.blockSize) : std::string());
  }
  return s;
}

}  // namespace quern::test
