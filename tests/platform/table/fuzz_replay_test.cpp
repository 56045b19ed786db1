// What the fuzzers found, and a small corpus of their inputs, replayed
// through the same work and checks as the fuzz targets.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/deferred_harness.h"
#include "fuzz/reader_harness.h"
#include "fuzz/table_harness.h"
#include "table_test_util.h"
#include "tests/support/runtime.h"

namespace quern::test {
namespace {

// Stored inputs are read from one folder per target, and each is run in turn, with a fault thrown
// by the harness turned into a test failure that names the input's path. Names are sorted because
// directory iteration has no set order. A missing folder gives an empty list, which every caller
// reports as a failure, so a lost corpus cannot pass unnoticed.
std::vector<std::string> inputs(const std::string& target) {
  std::vector<std::string> files;
  const std::string dir = std::string(QUERN_TABLE_TEST_DATA) + "/fuzz/" + target;
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

void replay(const std::string& target, void (*load)(const std::string&, fuzz::MemEnv&)) {
  ErrorLog log(Choice::Default);
  const auto files = inputs(target);
  EXPECT_FALSE(files.empty()) << "no " << target << " inputs";
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    // A new environment for each input keeps one file's leftovers from changing the next result.
    fuzz::MemEnv env;
    load(slurp(path), env);
    ::testing::internal::CaptureStderr();  // the engine's notes on dangling references
    try {
      fuzz::exercise(env);
    } catch (const fuzz::Fault& b) {
      // This failure does not end the function, so the stderr capture is still closed before the
      // next input starts another; gtest allows one at a time.
      ADD_FAILURE() << "engine promise broken: " << b.what;
    }
    ::testing::internal::GetCapturedStderr();
  }
}

class FuzzReplay : public test::WithRuntime {};

TEST_F(FuzzReplay, TableInputs) {
  replay("DBF", [](const std::string& bytes, fuzz::MemEnv& env) {
    env.put(fuzz::kTable, bytes);
    // The memo file is the same for every input, so only the table bytes vary.
    env.put(fuzz::kMemo, fuzz::sampleMemo());
  });
}

TEST_F(FuzzReplay, MemoInputs) {
  replay("FPT", [](const std::string& bytes, fuzz::MemEnv& env) {
    // The length is passed along because the input may hold zero bytes.
    fuzz::tableAroundMemo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), env);
  });
}

TEST_F(FuzzReplay, ReaderInputs) {
  ErrorLog log(Choice::Default);
  // Has its own loop because replay() always ends in exercise(), while these inputs go to
  // exerciseReader().
  const auto files = inputs("READER");
  EXPECT_FALSE(files.empty()) << "no READER inputs";
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    fuzz::MemEnv env;
    const std::string bytes = slurp(path);
    fuzz::readerInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), env);
    try {
      fuzz::exerciseReader(env);
    } catch (const fuzz::Fault& b) {
      ADD_FAILURE() << "reader promise broken: " << b.what;
    }
  }
}

TEST_F(FuzzReplay, DeferredInputs) {
  const auto files = inputs("DEFERRED");
  EXPECT_FALSE(files.empty()) << "no DEFERRED inputs";
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    const std::string bytes = slurp(path);
    fuzz::DeferredInput in;
    // An input that does not parse is skipped without a failure.
    if (!fuzz::parseDeferred(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &in)) continue;
    try {
      fuzz::checkDeferred(in);
    } catch (const fuzz::Fault& b) {
      ADD_FAILURE() << "deferred work promise broken: " << b.what;
    }
  }
  errorHandling().setAsker([](const Error&) { return Choice::Quit; });  // as the other tests leave it
}

}  // namespace
}  // namespace quern::test
