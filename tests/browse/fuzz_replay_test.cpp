// What the browser's fuzzer found, and inputs of its forms, replayed through
// the same work and checks as the fuzz target.
#include <gtest/gtest.h>
#include <quern/platform/core/errors.h>
#include <quern/platform/runtime/runtime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/browse_harness.h"

namespace quern::test {
namespace {

TEST(BrowseFuzzReplay, EveryInputKeepsThePromises) {
  fuzz::throwOnBrowsePromise = true;
  Runtime runtime;
  runtime.errors().setAsker([](const Error&) { return Choice::Default; });
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(QUERN_BROWSE_FUZZ_DATA)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  EXPECT_FALSE(files.empty()) << "no BROWSE inputs";
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    try {
      fuzz::exerciseBrowse(fuzz::browseInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    } catch (const fuzz::BrowsePromise& b) {
      ADD_FAILURE() << "browser promise broken: " << b.what;
    }
  }
}

}  // namespace
}  // namespace quern::test
