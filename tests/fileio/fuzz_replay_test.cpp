// FREADLN's fuzz harness over a file that shrinks, grows or lies about its size
// between the calls (and any input its runs find, added to the table),
// replayed through the same work and checks as the fuzz target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/readln_harness.h"
#include "tests/support/fuzz_replay.h"

namespace quern::test {
namespace {

// Window, count, the delimiter's length and bytes, the script's length and
// bytes, the file (fuzz/readln_harness.h). A script byte with its low two bits
// 0 changes the file before its call: 0x80 shrinks it to a half, 0x04 grows
// it, 0xF8 and 0x48 make its size say 15/8 and 1/2 of what it holds, 0x0C
// makes it tell the truth again; 1 leaves it alone.
TEST(ReadLinesFuzzReplay, AFileThatChangesBetweenTheCalls) {
  const std::string file = "one\ntwo two\nthree three three\nfour\n";
  const struct {
    const char* name;
    std::vector<uint8_t> head;  // the input before the file
  } cases[] = {
      {"a script longer than the input that follows it", {0, 0, 0, '\n', 255}},
      {"shrinks to a half, then grows", {3, 0, 0, '\n', 4, 1, 0x80, 1, 0x04}},
      {"the size says more, then less, then the truth", {0x40, 1, 0, '\n', 6, 0xF8, 1, 0x48, 1, 0x0C, 1}},
      {"a two-byte delimiter over a file that grows", {7, 3, 1, '\r', '\n', 3, 0x04, 0x04, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> input = c.head;
    input.insert(input.end(), file.begin(), file.end());
    replayFuzzInput("FREADLN", fuzz::exerciseReadLines, input);
  }
}

}  // namespace
}  // namespace quern::test
