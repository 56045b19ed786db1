// The menus' fuzz harness over inputs that once brought the menus down (and
// any its runs find, added to the table), replayed through the same work and
// checks as the fuzz target.
#include <gtest/gtest.h>

#include "fuzz/menus_harness.h"
#include "tests/support/fuzz_replay.h"

namespace quern::test {
namespace {

// Mode, rectangle, scale, count, FIRSTPUNKT, the items' kinds, the script
// (fuzz/menus_harness.h): keys 0 Up 1 Down 2 PgUp 3 PgDn 5 End 8 Enter 12
// Space 14 Plus; 16 and on the caller's handler's actions with an argument.
TEST(MenusFuzzReplay, TheCallsThatOnceBroughtTheMenusDown) {
  const struct {
    const char* name;
    std::vector<uint8_t> input;
  } cases[] = {
      {"an empty READMENU, End then PgUp", {0, 1, 1, 5, 20, 0, 0, 1, 5, 2, 3, 8}},
      {"an empty MULTIMENU", {2, 1, 1, 5, 20, 0, 0, 1, 5, 2, 12, 14, 8}},
      {"an empty STATUSMENU", {3, 1, 1, 5, 20, 0, 0, 1, 5, 2, 12, 14, 8}},
      {"N far below, then PgDn; far above, then PgUp",
       {1, 5, 5, 10, 20, 0, 3, 1, 6, 6, 6, 16, 0, 3, 16, 1, 2, 16, 3, 3, 8}},
      {"the menu array as its own flags", {1, 5, 5, 10, 20, 0, 3, 1, 6, 1, 6, 19, 40, 1, 3, 8}},
      {"READMENU far larger than the screen", {0, 0x9C, 0x9C, 100, 100, 1, 2, 1, 6, 6, 1, 3, 5, 8}},
      {"STATUSMENU far larger than the screen", {3, 0x9C, 0x9C, 100, 100, 1, 3, 1, 6, 6, 6, 12, 5, 12, 8}},
      {"a new, empty menu array mid-menu", {5, 2, 2, 12, 30, 0, 5, 3, 6, 6, 6, 6, 6, 17, 0, 3, 12, 14, 1, 8}},
      {"the items cut and LOGFLAG cut short", {1, 2, 2, 12, 30, 0, 5, 3, 6, 6, 6, 6, 6, 18, 1, 22, 0, 3, 5, 2, 8}},
      {"inner menus from a handler", {1, 2, 2, 12, 30, 0, 5, 1, 6, 6, 6, 6, 6, 21, 7, 21, 9, 1, 8, 8, 3, 8}},
      {"MARKED of another kind", {6, 2, 2, 12, 30, 0, 5, 1, 6, 6, 6, 6, 6, 23, 4, 12, 14, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    replayFuzzInput("menu", fuzz::exerciseMenus, c.input);
  }
}

}  // namespace
}  // namespace quern::test
