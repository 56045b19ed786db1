// The menu routines as quern-demo calls them: a fresh program each time, so the
// module's key-bar layout starts from its initial values.
#include <gtest/gtest.h>

#include "tests/demo/run.h"

namespace quern::test {
namespace {

std::string screenRow(const std::string& out, int r) {
  size_t at = out.find("--- screen\n");
  if (at == std::string::npos) return "";
  at += 11;
  for (int i = 0; i < r; ++i) at = out.find('\n', at) + 1;
  return out.substr(at, out.find('\n', at) - at);
}

const char* kLabels = "{{\"F1\"}, {\"F2\"}, {\"F3\"}, {\"F4\"}, {\"F5\"}, {\"F6\"}, {\"F7\"}, {\"F8\"}, {\"F9\"}, {\"F0\"}}";

TEST(MenusInTheDemo, HighlightBeforeAnyKeyBarUsesTheInitialCells) {
  Outcome r = demo({"--headless", "--screen", std::string("HIGHLIGHT(") + kLabels + ", 3)"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(screenRow(r.out, 23), std::string(16, ' ') + "F3" + std::string(62, ' '));
  r = demo({"--headless", "--screen", std::string("HIGHLIGHT(") + kLabels + ", 10)"});
  EXPECT_EQ(screenRow(r.out, 23), std::string(72, ' ') + "F0" + std::string(6, ' '));
}

TEST(MenusInTheDemo, PromptsTakeTheirListsAndAnswer) {
  Outcome r = demo({"--headless", "--keys", "Down,Enter", "PROMPTMENU({{\"Yes\", 1, 1}, {\"No\", 1, 6}}, 1)"});
  EXPECT_EQ(r.out, "2\n");
  r = demo({"--headless", "--keys", "Left,Enter", "ANSWERYES(2, 0, \"Sure?\")"});
  EXPECT_EQ(r.out, ".T.\n");
  r = demo({"--headless", "--keys", "Esc", "HORMENU(0, 0, {\"a\", \"b\"})"});
  EXPECT_EQ(r.out, "0\n");
  r = demo({"--headless", "PROMPTMENU({{\"Yes\", 1}})"});
  EXPECT_EQ(r.code, 1) << "a prompt without its column meets the array-access error";
}

TEST(MenusInTheDemo, AKeyHandlerComesAsARoutineNameOrACodeBlock) {
  const std::string menu = "M := {\"Open\", \"Save\", \"Quit\"}; READMENU(5, 10, 7, 20, M, 1, \"\", \"\", \"\", \"\", ";
  for (const char* handler : {"\"HandleMenu\"", "{|K| HANDLEMENU(K)}", "NIL"}) {
    Outcome r = demo({"--headless", "--keys", "Down,Down,Up,Enter", menu + handler + ")"});
    EXPECT_EQ(r.out, "2\n") << handler << r.err;
  }
  Outcome r = demo({"--headless", "--keys", "Down,Enter", menu + "\"NOSUCHONE\")"});
  EXPECT_EQ(r.code, 1) << "an unknown handler meets the default error handling";
}

TEST(MenusInTheDemo, OurHandlersWorkOnTheirMenusStateWhateverAHandlerHides) {
  // A block whose parameter is named N hides the menu's N from the block, not from HANDLEMENU.
  Outcome r = demo({"--headless", "--keys", "Down,Down,Enter",
                    "READMENU(5, 10, 9, 20, {\"a\", \"b\", \"c\"}, 1, \"\", NIL, NIL, NIL, {|N| HANDLEMENU(N)})"});
  EXPECT_EQ(r.out, "3\n") << r.err;
}

TEST(MenusInTheDemo, TheViewOfAMenuThatHasEndedIsNoViewAnyMore) {
  Outcome r = demo({"--headless", "K := NIL; READMENU(5, 10, 9, 20, {\"a\"}, 1, \"\", NIL, NIL, NIL, "
                                  "{|k| K := B, STOP := .T.}); BROWSEMENU(K, \"HANDLEMENU\")"});
  EXPECT_EQ(r.code, 1) << "the argument error of BROWSEMENU";
  EXPECT_NE(r.err.find("BROWSEMENU"), std::string::npos) << r.err;
}

TEST(MenusInTheDemo, TheBrowseMenuPiecesComposeInAnExpression) {
  Outcome r = demo({"--headless", "--keys", "Down,Down,Enter",
                    "N := 1; M := {\"a\", \"b\", \"c\"}; F := {NIL, NIL, NIL}; FORMMENUAR(10, 20, M, F); "
                    "B := CREATEMENU(5, 10, 7, 20, M, F); BROWSEMENU(B, \"HANDLEMENU\"); {N, F}"});
  EXPECT_EQ(r.out, "{3, {.T., .T., .T.}}\n") << r.err;
  r = demo({"--headless", "--keys", "Space,Space,Enter", "MULTIMENU(5, 10, 9, 20, {\"a\", \"b\", \"c\"})"});
  EXPECT_EQ(r.out, "{1, 2}\n") << r.err;
  r = demo({"--headless", "--keys", "Space,Enter", "STATUSMENU(5, 10, 9, 20, {\"a\", \"b\"})"});
  EXPECT_EQ(r.out, "{.T., .F.}\n") << r.err;
  r = demo({"--headless", "--keys", "Down,Enter", "READMENUOL(5, 10, 9, 20, {\"a\", \"\\-\", \"c\"}, 3)"});
  EXPECT_EQ(r.out, "3\n") << r.err;
}

}  // namespace
}  // namespace quern::test
