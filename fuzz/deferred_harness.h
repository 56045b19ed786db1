// Deferred table work (pack() and memoPack() without a progress routine wait
// for the area's next observation and may be fused into one pass) checked
// against the same calls observed one by one, on a table from the input. The
// files, the folder, each compaction's answer, the error output and the errors
// asked about must all be the same, and but for the answers also when the
// compactions are made without them (memoPackLater). Shared by fuzz_deferred and the replay test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/mem_env.h"
#include "fuzz/table_harness.h"
#include "platform/core/errors.h"
#include "platform/runtime/runtime.h"
#include "platform/table/format.h"
#include "platform/table/tables.h"
#include "tests/support/call_sequence.h"

namespace quern::fuzz {

using test::TableCall;

// Input: byte 0 the number of calls (1..6), bytes 1..6 the calls (bit 0 pack,
// bits 1..3 the block size), byte 7 the table's form:
//  bit 0 clear: a 4-byte little-endian DBF length, the DBF, then the FPT (when
//    that is empty, the sample memo file);
//  bit 0 set: the rest as the FPT fuzzer reads it (six references around a memo file).
struct DeferredInput {
  std::vector<TableCall> calls;
  std::string dbf, fpt;
};

inline bool parseDeferred(const uint8_t* data, size_t size, DeferredInput* in) {
  constexpr size_t kPrefix = 8;
  if (size < kPrefix) return false;
  // Valid sizes, the smallest and largest kept, and sizes the engine ignores.
  static constexpr int kSizes[8] = {0, 16, 64, 512, 1024, 32, 100, 2048};
  const size_t n = 1 + data[0] % 6;
  in->calls.clear();
  for (size_t i = 0; i < n; ++i) in->calls.push_back({(data[1 + i] & 1) != 0, kSizes[(data[1 + i] >> 1) & 7]});
  const uint8_t* rest = data + kPrefix;
  size_t left = size - kPrefix;
  if (data[7] & 1) {
    MemEnv env;
    tableAroundMemo(rest, left, env);
    if (env.get(kTable) == nullptr) return false;
    in->dbf = *env.get(kTable);
    in->fpt = *env.get(kMemo);
    return true;
  }
  if (left < 4) return false;
  const size_t dbfSize = std::min<size_t>(endian::getLE32(rest), left - 4);
  in->dbf.assign(reinterpret_cast<const char*>(rest + 4), dbfSize);
  in->fpt.assign(reinterpret_cast<const char*>(rest + 4 + dbfSize), left - 4 - dbfSize);
  if (in->fpt.empty()) in->fpt = sampleMemo();
  return true;
}

struct DeferredResult {
  std::string dbf, fpt, err;
  std::string answers;  // each compaction's answer, T or F
  std::vector<std::string> folder;
  std::vector<std::string> asked;  // the errors given to the default handling
  bool opened = false;
  bool exited = false;  // ProgramExit reached the harness
};

inline std::vector<std::string>*& askedLog() {
  static std::vector<std::string>* log = nullptr;
  return log;
}

inline DeferredResult runDeferred(const DeferredInput& in, bool observeEach, bool answered = true) {
  // Every error takes its default, so none ends the run; each is noted.
  errorHandling().setAsker([](const Error& e) {
    if (askedLog() != nullptr) askedLog()->push_back(errorHeadline(e));
    return Choice::Default;
  });
  DeferredResult r;
  askedLog() = &r.asked;
  MemEnv env;
  env.put(kTable, in.dbf);
  env.put(kMemo, in.fpt);
  std::ostringstream err;
  std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
  try {
    Tables t(env, settings());
    OpenRequest req;
    req.name = "/mem/T";
    req.shared = false;
    r.opened = t.use(req);
    if (r.opened) {
      r.answers = test::makeCalls(t, in.calls, observeEach, answered);
      t.close();
    }
  } catch (const ProgramExit&) {
    r.exited = true;
  }
  std::cerr.rdbuf(saved);
  askedLog() = nullptr;
  r.err = err.str();
  r.dbf = bytes(env, kTable);
  r.fpt = bytes(env, kMemo);
  r.folder = env.names();
  return r;
}

inline void checkDeferred(const DeferredInput& in) {
  const DeferredResult together = runDeferred(in, false);
  const DeferredResult oneByOne = runDeferred(in, true);
  auto same = [&](bool ok, const char* what) {
    if (!ok) throw Fault{std::string(what) + ", for calls " + test::describeCalls(in.calls)};
  };
  same(!together.exited && !oneByOne.exited, "an error ended the program");
  same(together.opened == oneByOne.opened, "the table opens in both runs");
  same(together.answers == oneByOne.answers, "each compaction answers as at once");
  same(together.dbf == oneByOne.dbf, "the DBF bytes");
  same(together.fpt == oneByOne.fpt, "the FPT bytes");
  same(together.folder == oneByOne.folder, "the files in the folder");
  same(together.err == oneByOne.err, "the error output");
  same(together.asked == oneByOne.asked, "the errors asked about");
  // Without the answers nothing is read at the calls; the work gives the same.
  const DeferredResult unanswered = runDeferred(in, false, false);
  same(!unanswered.exited, "an error ended the program without the answers");
  same(unanswered.dbf == oneByOne.dbf, "the DBF bytes without the answers");
  same(unanswered.fpt == oneByOne.fpt, "the FPT bytes without the answers");
  same(unanswered.folder == oneByOne.folder, "the files in the folder without the answers");
  same(unanswered.err == oneByOne.err, "the error output without the answers");
  same(unanswered.asked == oneByOne.asked, "the errors asked about without the answers");
}

}  // namespace quern::fuzz
