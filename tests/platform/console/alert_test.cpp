// The alert box of the default error handling, drawn on a headless console and
// answered with scripted keys.
#include "platform/console/alert.h"

#include <gtest/gtest.h>

#include "platform/core/cp866.h"
#include "tests/support/runtime.h"

namespace quern {
namespace {

// Types the listed keys and keeps the screen as it was at each wait.
struct Watcher : KeySource {
  // Turns the codes into full key presses up front, so wait only has to hand them out in order.
  Watcher(Console& console, std::vector<int> codes) : con(console) {
    for (int c : codes) keys.push_back(keyPressOf(c));
  }
  KeyPress wait() override {
    // The copy is taken before the key is handed over, so seen[n] shows the screen that key n
    // answers, with the effect of the keys before it.
    seen.push_back(con.cells());
    // A box that asks for more keys than the test listed would otherwise wait forever; the
    // exception ends the run.
    if (keys.empty()) throw ProgramExit{3};
    KeyPress k = keys.front();
    keys.erase(keys.begin());
    return k;
  }
  std::optional<KeyPress> look() override { return wait(); }
  bool pending() override { return false; }
  Console& con;
  std::vector<KeyPress> keys;
  std::vector<CellBuffer> seen;
};

Error argumentFault() {
  Error e;
  e.subsystem = "BASE";
  e.subcode = 1001;
  e.description = cp("Ошибка аргумента");
  e.operation = "+";
  return e;
}

std::string row(const CellBuffer& cells, int r) { return cells.rowUtf8(r); }
// Repeats a whole string because a frame character takes several bytes in UTF-8, which the
// count-and-char constructor of std::string cannot repeat.
std::string rep(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct AlertBox : test::WithRuntime {
  Choice ask(const Error& e, std::vector<int> codes) {
    // A new watcher for each call, so seen holds the screens of the latest box alone. The fixture
    // owns it and the keyboard gets a plain pointer, which has to be set again after the old
    // watcher is destroyed.
    watcher = std::make_unique<Watcher>(con, std::move(codes));
    kb.setSource(watcher.get());
    return alertError(e, con, kb);
  }
  Console& con = runtime().console();
  Keyboard& kb = runtime().keyboard();
  std::unique_ptr<Watcher> watcher;
};

// The frame is 43 wide, which leaves 37 columns: 18 on the left and 19 on the right. Its seven
// rows leave 18 of 25, so it starts on row 9.
TEST_F(AlertBox, DrawsTheMessageInAFramedBoxWithItsChoice) {
  EXPECT_EQ(ask(argumentFault(), {key::kEnter}), Choice::Quit);
  ASSERT_EQ(watcher->seen.size(), 1u);
  const CellBuffer& s = watcher->seen[0];
  // 37 characters of message, 4 of margin: 41 inside the frame, centred.
  EXPECT_EQ(row(s, 8), std::string(80, ' '));
  EXPECT_EQ(row(s, 9), std::string(18, ' ') + "╔" + rep("═", 41) + "╗" + std::string(19, ' '));
  EXPECT_EQ(row(s, 10), std::string(18, ' ') + "║" + std::string(41, ' ') + "║" + std::string(19, ' '));
  EXPECT_EQ(row(s, 11), std::string(18, ' ') + "║  Ошибка BASE/1001  Ошибка аргумента: +  ║" + std::string(19, ' '));
  EXPECT_EQ(row(s, 13), std::string(18, ' ') + "║" + std::string(15, ' ') + " Завершить " + std::string(15, ' ') + "║" +
                            std::string(19, ' '));
  EXPECT_EQ(row(s, 15), std::string(18, ' ') + "╚" + rep("═", 41) + "╝" + std::string(19, ' '));
  EXPECT_EQ(s.attr(9, 18), kAlertAttr);
  EXPECT_EQ(s.attr(11, 30), kAlertAttr);
  EXPECT_EQ(s.attr(13, 33), kAlertAttr);
  // The inside starts at column 19 and the 11 characters of the choice have 15 blanks before them,
  // so the highlight covers columns 34 to 44.
  for (int c = 34; c < 45; ++c) EXPECT_EQ(s.attr(13, c), kAlertChoiceAttr) << c;
  EXPECT_EQ(s.attr(8, 30), 0x07);
  EXPECT_EQ(s.attr(9, 17), 0x07);
}

TEST_F(AlertBox, ScreenAndCursorAreBackAfterwards) {
  con.writeAt(10, 20, "underneath");
  // Colours a row that the box will cover, so the comparison also proves that attributes come
  // back, not just characters.
  con.fillAttr(12, 0, 12, 79, 0x1E);
  // Set after the writing, which moves the cursor itself.
  con.setCursor(3, 7);
  const CellBuffer before = con.cells();
  ask(argumentFault(), {key::kEnter});
  EXPECT_EQ(con.cells(), before);
  EXPECT_EQ(con.row(), 3);
  EXPECT_EQ(con.col(), 7);
  EXPECT_TRUE(con.cursorVisible());
}

TEST_F(AlertBox, ChoicesFollowWhatTheErrorAllows) {
  Error e = argumentFault();
  e.canRetry = true;
  e.canDefault = true;
  // The choices stand in the order quit, retry, default, with quit selected at first. Letters
  // match in either case: "з" belongs to one choice and needs no Enter, while "П" begins two, so
  // one press reaches retry and two reach default. The cast to uint8_t keeps Cyrillic bytes
  // positive where char is signed, since negative codes belong to function keys.
  struct Case {
    std::vector<int> keys;
    Choice answer;
  } cases[] = {
      {{key::kEnter}, Choice::Quit},
      {{key::kRight, key::kEnter}, Choice::Retry},
      {{key::kRight, key::kRight, key::kEnter}, Choice::Default},
      {{key::kLeft, key::kEnter}, Choice::Default},  // wraps around
      {{key::kEnd, key::kHome, key::kEnter}, Choice::Quit},
      {{key::kTab, key::kEnter}, Choice::Retry},
      // The first letter: unique picks at once, shared moves between the choices.
      {{static_cast<uint8_t>(cp("з")[0])}, Choice::Quit},
      {{static_cast<uint8_t>(cp("П")[0]), key::kEnter}, Choice::Retry},
      {{static_cast<uint8_t>(cp("п")[0]), static_cast<uint8_t>(cp("П")[0]), key::kEnter}, Choice::Default},
      // Esc answers nothing and shows the box again from its start.
      {{key::kRight, key::kEsc, key::kEnter}, Choice::Quit},
      {{'x', key::kF1, key::kEnter}, Choice::Quit},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ask(e, c.keys), c.answer);
  }
  e.canDefault = false;
  EXPECT_EQ(ask(e, {key::kRight, key::kRight, key::kEnter}), Choice::Quit);  // two choices only
  // With retry gone, default moves up to second place and one step to the right reaches it.
  e.canRetry = false;
  e.canDefault = true;
  EXPECT_EQ(ask(e, {key::kRight, key::kEnter}), Choice::Default);
}

TEST_F(AlertBox, ChoiceRowShowsTheAllowedChoices) {
  Error e = argumentFault();
  e.canDefault = true;
  // Three keys give three screens: before Right, before Esc and before Enter.
  ask(e, {key::kRight, key::kEsc, key::kEnter});
  ASSERT_EQ(watcher->seen.size(), 3u);
  std::string choices = row(watcher->seen[0], 13);
  EXPECT_NE(choices.find(" Завершить    Пропустить "), std::string::npos) << choices;
  EXPECT_EQ(choices.find("Повторить"), std::string::npos);
  // Collects the characters of the choice row that carry the highlight colour. The cells hold code
  // page bytes, hence the conversion before comparing.
  auto highlighted = [](const CellBuffer& s) {
    std::string out;
    for (int c = 0; c < 80; ++c)
      if (s.attr(13, c) == kAlertChoiceAttr) out += s.ch(13, c);
    return toUtf8(out);
  };
  EXPECT_EQ(highlighted(watcher->seen[0]), " Завершить ");
  EXPECT_EQ(highlighted(watcher->seen[1]), " Пропустить ");
  EXPECT_EQ(highlighted(watcher->seen[2]), " Завершить ") << "after Esc the box starts again";
}

TEST_F(AlertBox, DosCodeLineAndWarningWord) {
  Error e;
  e.severity = Error::Severity::Warning;
  e.subsystem = "DBFQRN";
  e.subcode = 1001;
  e.dosCode = 2;
  e.description = cp("Ошибка открытия");
  e.operation = "AREAS.DBF";
  ask(e, {key::kEnter});
  const CellBuffer& s = watcher->seen[0];
  std::string all;
  // The line breaks keep a match from running across two rows.
  for (int r = 0; r < 25; ++r) all += row(s, r) + "\n";
  EXPECT_NE(all.find("Предупреждение DBFQRN/1001  Ошибка открытия: AREAS.DBF"), std::string::npos) << all;
  EXPECT_NE(all.find("(Код DOS-ошибки: 2)"), std::string::npos) << all;
}

TEST_F(AlertBox, UnknownSubsystemAndSubcodeShowQuestionMarks) {
  Error e;
  e.description = "boom";
  ask(e, {key::kEnter});
  EXPECT_NE(row(watcher->seen[0], 11)
                .find("Ошибка ?"
                      "?"
                      "?/?"
                      "?"
                      "?  boom"),
            std::string::npos)
      << row(watcher->seen[0], 11);
}

TEST_F(AlertBox, LongMessageIsWrappedInsideTheScreen) {
  Error e = argumentFault();
  // The first word is wider than the 80 columns of the screen, so it has to be broken inside; the
  // second fits on a line and must stay whole.
  e.operation = std::string(150, 'x') + " " + std::string(30, 'y');
  ask(e, {key::kEnter});
  const CellBuffer& s = watcher->seen[0];
  int frameTop = -1, frameBottom = -1;
  for (int r = 0; r < 25; ++r) {
    std::string line = row(s, r);
    if (line.find("╔") != std::string::npos) frameTop = r;
    if (line.find("╚") != std::string::npos) frameBottom = r;
  }
  ASSERT_GE(frameTop, 0);
  ASSERT_GT(frameBottom, frameTop + 5);
  std::string inside;
  for (int r = frameTop + 1; r < frameBottom; ++r) inside += row(s, r);
  size_t xs = 0;
  // Comparing bytes is enough here: the frame's UTF-8 bytes all have the high bit set and cannot
  // equal 'x'.
  for (char c : inside) xs += c == 'x';
  EXPECT_EQ(xs, 150u) << "every character is shown";
  EXPECT_NE(inside.find(std::string(30, 'y')), std::string::npos);
}

TEST_F(AlertBox, DefaultErrorHandlingAsksThroughTheBox) {
  ScriptedKeys person({keyPressOf(key::kRight), keyPressOf(key::kEnter)});
  kb.setSource(&person);
  installAlertBox(runtime().errors(), con, kb);
  Error e = argumentFault();
  e.canRetry = true;
  EXPECT_EQ(handleError(e), Recovery::Retry);
  // The scripted keys are local to this test, so the keyboard lets go of them before they are
  // destroyed.
  kb.setSource(nullptr);
}

}  // namespace
}  // namespace quern
