// The menu routines as the evaluator calls them, as quern-demo does: each call
// in a runtime of its own, so the module's key-bar layout starts from its
// initial values.
#include <gtest/gtest.h>

#include "menus/menus.h"
#include "platform/console/alert.h"
#include "platform/script/expr.h"
#include "tests/support/watched_keys.h"

namespace quern::test {
namespace {

const char* kLabels =
    "{{\"F1\"}, {\"F2\"}, {\"F3\"}, {\"F4\"}, {\"F5\"}, {\"F6\"}, {\"F7\"}, {\"F8\"}, {\"F9\"}, {\"F0\"}}";

struct MenusInTheDemo : HeadlessScreen {
  // Evaluates `program` in a fresh runtime with the keys of `keyList` typed; a
  // listed key stands for a person who answers the alert box, as in quern-demo,
  // and without one nobody is there.
  // The value written as the evaluator reads it, or "exit N" when the run ended.
  std::string run(const std::string& keyList, const std::string& program) {
    SetUp();
    registerMenuRoutines(routineTable());
    said.clear();
    if (!keyList.empty()) {
      keys.type(keyList);
      installAlertBox(runtime().errors(), console(), keyboard());
    } else {
      keyboard().setSource(nullptr);  // nobody at the keyboard: every wait reads Esc
      runtime().errors().setAsker([this](const Error& e) {
        said = errorMessage(e);
        return Choice::Quit;
      });
    }
    try {
      return toUtf8(literalForm(Expression::parse(program, routineTable()).evaluate(memvars())));
    } catch (const ProgramExit& e) {
      return "exit " + std::to_string(e.code);
    }
  }
  std::string said;  // the error that ended a run without keys
};

TEST_F(MenusInTheDemo, HighlightBeforeAnyKeyBarUsesTheInitialCells) {
  EXPECT_EQ(run("", std::string("HIGHLIGHT(") + kLabels + ", 3)"), "NIL");
  EXPECT_EQ(row(23), std::string(16, ' ') + "F3" + std::string(62, ' '));
  run("", std::string("HIGHLIGHT(") + kLabels + ", 10)");
  EXPECT_EQ(row(23), std::string(72, ' ') + "F0" + std::string(6, ' '));
}

TEST_F(MenusInTheDemo, AKeyBarLaidOutInOneRuntimeIsNotAnothers) {
  run("", std::string("MENUPROMPT(5, ") + kLabels + "); HIGHLIGHT(" + kLabels + ", 3)");
  EXPECT_EQ(row(5).substr(8, 3), "3F3") << "the bar laid out on row 5";
  EXPECT_EQ(row(23), std::string(80, ' ')) << "and the label highlighted there";
  run("", std::string("HIGHLIGHT(") + kLabels + ", 3)");
  EXPECT_EQ(row(23), std::string(16, ' ') + "F3" + std::string(62, ' '))
      << "the next runtime starts from the initial cells";
}

TEST_F(MenusInTheDemo, PromptsTakeTheirListsAndAnswer) {
  EXPECT_EQ(run("Down,Enter", "PROMPTMENU({{\"Yes\", 1, 1}, {\"No\", 1, 6}}, 1)"), "2");
  EXPECT_EQ(run("Left,Enter", "ANSWERYES(2, 0, \"Sure?\")"), ".T.");
  EXPECT_EQ(run("Esc", "HORMENU(0, 0, {\"a\", \"b\"})"), "0");
  EXPECT_EQ(run("", "PROMPTMENU({{\"Yes\", 1}})"), "exit 1")
      << "a prompt without its column meets the array-access error";
}

TEST_F(MenusInTheDemo, AKeyHandlerComesAsARoutineNameOrACodeBlock) {
  const std::string menu = "M := {\"Open\", \"Save\", \"Quit\"}; READMENU(5, 10, 7, 20, M, 1, \"\", \"\", \"\", \"\", ";
  for (const char* handler : {"\"HandleMenu\"", "{|K| HANDLEMENU(K)}", "NIL"})
    EXPECT_EQ(run("Down,Down,Up,Enter", menu + handler + ")"), "2") << handler;
  EXPECT_EQ(run("Down,Enter", menu + "\"NOSUCHONE\")"), "exit 1")
      << "an unknown handler meets the default error handling";
}

TEST_F(MenusInTheDemo, OurHandlersWorkOnTheirMenusStateWhateverAHandlerHides) {
  // A block whose parameter is named N hides the menu's N from the block, not from HANDLEMENU.
  EXPECT_EQ(run("Down,Down,Enter",
                "READMENU(5, 10, 9, 20, {\"a\", \"b\", \"c\"}, 1, \"\", NIL, NIL, NIL, {|N| HANDLEMENU(N)})"),
            "3");
}

TEST_F(MenusInTheDemo, TheViewOfAMenuThatHasEndedIsNoViewAnyMore) {
  EXPECT_EQ(run("",
                "K := NIL; READMENU(5, 10, 9, 20, {\"a\"}, 1, \"\", NIL, NIL, NIL, "
                "{|k| K := B, STOP := .T.}); BROWSEMENU(K, \"HANDLEMENU\")"),
            "exit 1")
      << "the argument error of BROWSEMENU";
  EXPECT_NE(said.find("BROWSEMENU"), std::string::npos) << said;
}

TEST_F(MenusInTheDemo, TheBrowseMenuPiecesComposeInAnExpression) {
  EXPECT_EQ(run("Down,Down,Enter",
                "N := 1; M := {\"a\", \"b\", \"c\"}; F := {NIL, NIL, NIL}; FORMMENUAR(10, 20, M, F); "
                "B := CREATEMENU(5, 10, 7, 20, M, F); BROWSEMENU(B, \"HANDLEMENU\"); {N, F}"),
            "{3, {.T., .T., .T.}}");
  EXPECT_EQ(run("Space,Space,Enter", "MULTIMENU(5, 10, 9, 20, {\"a\", \"b\", \"c\"})"), "{1, 2}");
  EXPECT_EQ(run("Space,Enter", "STATUSMENU(5, 10, 9, 20, {\"a\", \"b\"})"), "{.T., .F.}");
  EXPECT_EQ(run("Down,Enter", "READMENUOL(5, 10, 9, 20, {\"a\", \"\\-\", \"c\"}, 3)"), "3");
}

// A script's STATUSMENU: the caller's states never change; after Esc its value
// is the caller's list itself (the same list, as == says), after Enter a new one.
TEST_F(MenusInTheDemo, TheStatusMenusValueIsTheCallersListOnlyAfterEsc) {
  const std::string menu = "A := {.T., .F.}; R := STATUSMENU(5, 10, 9, 20, {\"a\", \"b\", \"c\"}, A); ";
  EXPECT_EQ(run("Space,Space,Esc", menu + "{R == A, A, R}"), "{.T., {.T., .F.}, {.T., .F.}}");
  EXPECT_EQ(run("Space,Enter", menu + "{R == A, A, R}"), "{.F., {.T., .F.}, {.F., .F., .F.}}");
  EXPECT_EQ(run("Space,Esc", "STATUSMENU(5, 10, 9, 20, {\"a\"}, {})"), "{}");
}

}  // namespace
}  // namespace quern::test
