// The entry forms' fuzz harness over forms and windows far off the screen
// (and any input its runs find, added to the table), replayed through the
// same work and checks as the fuzz target.
#include <gtest/gtest.h>

#include "fuzz/entry_harness.h"
#include "tests/support/fuzz_replay.h"

namespace quern::test {
namespace {

// See fuzz/entry_harness.h: mode 1 is the editor alone (rectangle, scale,
// line length, text, keys), mode 0 a form (count, first, four bytes a field,
// keys; kind 0 a long text, a position byte from 200 on far off the screen).
TEST(EntryFuzzReplay, FormsAndWindowsFarOffTheScreen) {
  const struct {
    const char* name;
    std::vector<uint8_t> input;
  } cases[] = {
      {"the editor on rows near the largest int",
       {1, 0x7F, 0x80, 0x7F, 0x7F, 1, 200, 'a', 'b', 16, 'c', 1, 5, 'x', 16}},
      {"the editor with a line length of millions", {3, 0, 0, 24, 79, 0, 255, 'a', ' ', 'b', 5, 'y', 16}},
      {"a long text two billion wide", {0, 1, 0, 0, 1, 1, 255, 5, 'q', 16, 10}},
      {"fields far off the screen", {0, 2, 0, 1, 255, 201, 3, 1, 210, 250, 1, 'a', 10, 'b', 10}},
      {"a validation that moves NUMGET away", {0, 3, 1, 1, 22, 2, 2, 1, 3, 4, 0, 1, 5, 6, 0, 'z', 10, 10, 10, 10}},
      {"a validation that empties the form", {0, 2, 0, 36, 2, 2, 1, 1, 3, 4, 0, 'z', 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    replayFuzzInput("entry", fuzz::exerciseEntry, c.input);
  }
}

}  // namespace
}  // namespace quern::test
