// quern-demo and the terminal alert box in a real terminal: tmux runs them,
// send-keys types, capture-pane reads the screen with its colours. Every step
// waits for a change on the screen that only the step before can cause.
#include "tmux.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/core/cp866.h"

namespace quern::test {
namespace {

TEST_F(InTmux, AlertBoxAppearsFramedInColourAndAKeyEndsIt) {
  start(std::string(QUERN_DEMO) + " 'SETCOLOR(\"GR+/B\"); SAYAT(2, 5, \"Привет, мир\"); 1 + \"a\"'");
  ASSERT_TRUE(waitForText("Завершить")) << screen();

  std::string s = screen();
  EXPECT_NE(lineWith(s, "Привет, мир").find("     Привет, мир"), std::string::npos) << s;
  std::string message = lineWith(s, "Ошибка BASE/1001");
  EXPECT_NE(message.find("║  Ошибка BASE/1001  Ошибка аргумента: +  ║"), std::string::npos) << s;
  EXPECT_NE(lineWith(s, "╔").find("╔═════"), std::string::npos) << s;
  EXPECT_NE(lineWith(s, "╚").find("═════╝"), std::string::npos) << s;

  // Colours as the terminal got them: red behind the box, blue behind the choice
  // and the text written in yellow on blue.
  std::string coloured = screen(true);
  EXPECT_NE(lineWith(coloured, "Ошибка BASE/1001").find("41m"), std::string::npos) << coloured;
  EXPECT_NE(lineWith(coloured, "Завершить").find("44m"), std::string::npos) << coloured;
  std::string greeting = lineWith(coloured, "Привет");
  EXPECT_NE(greeting.find("44m"), std::string::npos) << greeting;
  EXPECT_NE(greeting.find("93m"), std::string::npos) << greeting;

  keys("Enter");  // "Завершить"
  ASSERT_TRUE(waitForExit()) << screen();
  s = screen();
  EXPECT_NE(s.find("EXIT=1"), std::string::npos) << s;
  EXPECT_EQ(s.find("╔"), std::string::npos) << "the terminal is given back" << s;
  EXPECT_NE(s.find("Ошибка BASE/1001  Ошибка аргумента: +"), std::string::npos) << "the last words stay" << s;
}

// Each key is shown by the program before it waits for the next, so every key
// is typed only once the one before has arrived.
TEST_F(InTmux, KeysOfTheTerminalReachTheProgram) {
  start(std::string(QUERN_DEMO) +
        " 'SAYAT(0, 0, \"Жду\"); A := INKEY(0); SAYAT(1, 0, A); B := INKEY(0); SAYAT(2, 0, B); C := INKEY(0);"
        " SAYAT(3, 0, C); D := INKEY(0); SAYAT(4, 0, D); E := INKEY(0); {A, B, C, D, E}'");
  ASSERT_TRUE(waitForText("Жду")) << screen();
  const struct {
    const char* key;
    const char* code;
  } typed[] = {{"Up", "5"}, {"M-a", "286"}, {"F10", "-9"}, {"C-PPage", "31"}};
  for (int i = 0; i < 4; ++i) {
    keys(typed[i].key);
    ASSERT_TRUE(waitFor([&](const std::string& s) { return trimmed(rowOf(s, i + 1)) == typed[i].code; }))
        << typed[i].key << "\n"
        << screen();
  }
  keys("Escape");  // a lone Esc, told from a sequence by its pause
  ASSERT_TRUE(waitForExit()) << screen();
  std::string s = screen();
  EXPECT_NE(s.find("{5, 286, -9, 31, 27}"), std::string::npos) << s;
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

// Too small a terminal shows what size is needed; a key typed meanwhile chooses
// nothing, and the screen comes back whole once it fits.
TEST_F(InTmux, TooSmallATerminalAsksForRoomAndDropsKeys) {
  start(std::string(QUERN_DEMO) + " 'SAYAT(0, 0, \"Жду\"); SAYAT(24, 70, \"низ\"); INKEY(0)'");
  ASSERT_TRUE(waitForText("низ")) << screen();

  resize(40, 9);
  ASSERT_TRUE(waitForText("Нужен экран 80x25, сейчас 40x9")) << screen();
  std::string s = screen();
  EXPECT_EQ(rowOf(s, 4), "     Нужен экран 80x25, сейчас 40x9") << "one centred line" << s;
  EXPECT_EQ(s.find("Жду"), std::string::npos) << s;
  keys("x");  // typed while nothing can be seen

  // Narrower than the line: a shorter form, both sizes whole.
  resize(30, 10);
  ASSERT_TRUE(waitForText("Нужно 80x25, сейчас 30x10")) << screen();
  resize(14, 10);
  ASSERT_TRUE(waitForText("80x25 > 14x10")) << screen();

  resize(80, 24);  // one row short is still too small
  ASSERT_TRUE(waitForText("сейчас 80x24")) << screen();
  keys("y");

  resize(100, 30);
  ASSERT_TRUE(waitFor([](const std::string& screen) {
    return screen.find("Жду") != std::string::npos && screen.find("низ") != std::string::npos;
  })) << screen();
  EXPECT_EQ(screen().find("Нужен экран"), std::string::npos) << screen();
  keys("z");
  ASSERT_TRUE(waitForExit()) << screen();
  s = screen();
  EXPECT_NE(("\n" + s).find("\n122\n"), std::string::npos) << "z, typed once the screen was seen, is the key" << s;
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

// A signal that ends the program in the middle of the alert box leaves the
// terminal as it was: main screen, cursor shown, line mode with echo.
TEST_F(InTmux, SignalsDuringTheAlertBoxGiveTheTerminalBack) {
  const struct {
    const char* name;
    int signal;
  } signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const auto& sig : signals) {
    SCOPED_TRACE(sig.name);
    if (HasFatalFailure()) return;
    std::remove(dir_.file("pid").c_str());
    TearDown();
    start(demo("SAYAT(1, 1, \"Перед ошибкой\"); 1 + \"a\""),
          "echo MODE=$(stty -a | tr ' ;' '\\n\\n' | grep -x -E -e '-?icanon' -e '-?echo' | tr '\\n' ' ')\n"
          "read LINE; echo GOT=$LINE");
    ASSERT_TRUE(waitForText("Завершить")) << screen();
    ASSERT_EQ(pane("#{alternate_on}"), "1");
    ASSERT_GT(programPid(), 0);
    ASSERT_EQ(::kill(programPid(), sig.signal), 0);
    ASSERT_TRUE(waitForText("MODE=")) << screen();
    std::string s = screen();
    EXPECT_NE(s.find("EXIT=" + std::to_string(128 + sig.signal)), std::string::npos) << s;
    EXPECT_NE(s.find("MODE=icanon echo"), std::string::npos) << s;
    EXPECT_EQ(s.find("Завершить"), std::string::npos) << "back on the main screen" << s;
    EXPECT_EQ(pane("#{alternate_on}"), "0");
    EXPECT_EQ(pane("#{cursor_flag}"), "1");
    keys("hello");
    keys("Enter");
    ASSERT_TRUE(waitForText("GOT=hello")) << screen();
    EXPECT_NE(screen().find("\nhello\n"), std::string::npos) << "typed text is echoed" << screen();
  }
}

// A crash in the middle of a menu (an abort, a bad memory access) gives the
// terminal back as well, and the signal still ends the program: its exit
// status says which.
TEST_F(InTmux, CrashSignalsInAMenuGiveTheTerminalBack) {
  const struct {
    const char* name;
    int signal;
  } signals[] = {{"SIGABRT", SIGABRT}, {"SIGSEGV", SIGSEGV}};
  for (const auto& sig : signals) {
    SCOPED_TRACE(sig.name);
    if (HasFatalFailure()) return;
    std::remove(dir_.file("pid").c_str());
    TearDown();
    start("ulimit -c 0; " + demo("READMENU(2, 2, 6, 20, {\"Первый\", \"Второй\"})"),
          "echo MODE=$(stty -a | tr ' ;' '\\n\\n' | grep -x -E -e '-?icanon' -e '-?echo' | tr '\\n' ' ')");
    ASSERT_TRUE(waitForText("Второй")) << screen();
    ASSERT_EQ(pane("#{alternate_on}"), "1");
    ASSERT_GT(programPid(), 0);
    ASSERT_EQ(::kill(programPid(), sig.signal), 0);
    ASSERT_TRUE(waitForText("MODE=")) << screen();
    const std::string s = screen();
    EXPECT_NE(s.find("EXIT=" + std::to_string(128 + sig.signal)), std::string::npos) << s;
    EXPECT_NE(s.find("MODE=icanon echo"), std::string::npos) << s;
    EXPECT_EQ(s.find("Второй"), std::string::npos) << "back on the main screen" << s;
    EXPECT_EQ(pane("#{alternate_on}"), "0");
    EXPECT_EQ(pane("#{cursor_flag}"), "1");
  }
}

TEST_F(InTmux, BatchReportStaysOnTheTerminalAroundTheAlertBox) {
  start(QUERN_ALERT_PROBE);
  auto boxShown = [](const std::string& s) { return s.find("Повторить") != std::string::npos; };
  ASSERT_TRUE(waitFor(boxShown)) << screen();
  std::string s = screen();
  EXPECT_NE(s.find("Ошибка DBFQRN/1001  Ошибка открытия: AREAS.DBF"), std::string::npos) << s;
  EXPECT_NE(s.find("(Код DOS-ошибки: 5)"), std::string::npos) << s;
  EXPECT_NE(s.find(" Завершить    Повторить "), std::string::npos) << s;
  EXPECT_EQ(s.find("Пропустить"), std::string::npos) << "no default is allowed" << s;

  // Right moves the bar to "Повторить"; Esc brings the box back as it first
  // appeared, the bar on "Завершить" again.
  auto barOn = [](const std::string& word) {
    return [word](const std::string& coloured) {
      return lineWith(coloured, "Повторить").find("44m " + word) != std::string::npos;
    };
  };
  auto waitForColoured = [&](const std::function<bool(const std::string&)>& ok) {
    for (int i = 0; i < 200; ++i) {
      if (ok(screen(true))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  ASSERT_TRUE(waitForColoured(barOn("Завершить"))) << screen(true);
  keys("Right");
  ASSERT_TRUE(waitForColoured(barOn("Повторить"))) << screen(true);
  keys("Escape");
  ASSERT_TRUE(waitForColoured(barOn("Завершить"))) << screen(true);

  keys("Right");
  ASSERT_TRUE(waitForColoured(barOn("Повторить"))) << screen(true);
  keys("Enter");  // "Повторить"
  ASSERT_TRUE(waitForText("retried")) << screen();
  ASSERT_TRUE(waitFor(boxShown)) << screen();
  keys("Enter");  // "Завершить"
  ASSERT_TRUE(waitForExit()) << screen();
  s = screen();
  EXPECT_EQ(s.find("╔"), std::string::npos) << s;
  size_t one = s.find("report line one"), two = s.find("report line two"), retried = s.find("retried");
  ASSERT_NE(one, std::string::npos) << s;
  ASSERT_NE(two, std::string::npos) << s;
  EXPECT_LT(one, two);
  EXPECT_LT(two, retried);
  EXPECT_NE(s.find("Ошибка DBFQRN/1001  Ошибка открытия: AREAS.DBF", retried), std::string::npos) << s;
  EXPECT_EQ(s.find("not reached"), std::string::npos) << s;
  EXPECT_NE(s.find("EXIT=1"), std::string::npos) << s;
}

TEST_F(InTmux, WindowWithCyrillicTitleAndShadowOverAColouredBackground) {
  std::string words;
  for (int i = 0; i < 500; ++i) words += "фон ";
  start(demo("SETCOLOR(\"N/G\"); MEMOSAY(\"" + words +
             "\", 0, 0, 24, 79); SETCOLOR(\"W+/B,GR+/B\"); "
             "WINDOW(5, 20, 12, 60, \"Заголовок\"); SAYAT(7, 22, \"Текст окна\"); INKEY(0)"));
  ASSERT_TRUE(waitForText("Текст окна")) << screen();
  const std::string s = screen();
  const std::string backgroundRow = rowOf(s, 20);
  EXPECT_TRUE(backgroundRow.starts_with("фон фон ")) << s;
  auto cells = [](const std::string& row, size_t from, size_t n) {  // n glyphs of a UTF-8 row from glyph `from`
    size_t at = 0, glyph = 0, start = std::string::npos;
    for (; at <= row.size(); ++glyph) {
      if (glyph == from) start = at;
      if (glyph == from + n) return row.substr(start, at - start);
      if (at == row.size()) break;
      unsigned char c = static_cast<unsigned char>(row[at]);
      at += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    return start == std::string::npos ? std::string() : row.substr(start);
  };
  EXPECT_EQ(cells(rowOf(s, 5), 18, 45), " ┌────────────────Заголовок────────────────╖ ") << s;
  EXPECT_EQ(cells(rowOf(s, 7), 18, 45), " │  Текст окна                             ║ ") << s;
  EXPECT_EQ(cells(rowOf(s, 12), 18, 45), " ╘═════════════════════════════════════════╝ ") << s;
  // The shadow keeps the text beneath it: the same words as a row it does not touch.
  EXPECT_EQ(cells(rowOf(s, 13), 0, 80), cells(backgroundRow, 0, 80)) << s;
  EXPECT_EQ(cells(rowOf(s, 8), 63, 17), cells(backgroundRow, 63, 17)) << s;

  // Colours as the terminal got them: black on green around, white on blue in
  // the window, the title yellow, the shadow light grey on black.
  const std::string coloured = screen(true);
  const std::string title = lineWith(coloured, "Заголовок");
  EXPECT_NE(title.find("42m"), std::string::npos) << title;
  EXPECT_NE(title.find("44m"), std::string::npos) << title;
  EXPECT_NE(title.find("93m"), std::string::npos) << title;
  const std::string text = lineWith(coloured, "Текст окна");
  EXPECT_NE(text.find("97m"), std::string::npos) << text;
  EXPECT_NE(text.find("37m\x1b[40m"), std::string::npos) << "the shadow right of the window" << text;

  keys("Enter");
  ASSERT_TRUE(waitForText("EXIT=0")) << screen();
  const std::string after = screen();
  EXPECT_EQ(after.find("╖"), std::string::npos) << "the terminal is given back" << after;
  EXPECT_EQ(after.find("фон"), std::string::npos) << after;
  EXPECT_EQ(pane("#{alternate_on}"), "0");
}

TEST_F(InTmux, TitleLineFlashesUntilAKey) {
  start(
      demo("TITUL({\"1\", \"2\", \"3\", \"4\", \"5\", \"Мигающая строка\"}, \"\", \"1.0\", \"01.02.99\", "
           "\"Автор\", \"Город\", \"Дилер:\", \"Фирма\")"));
  ASSERT_TRUE(waitForText("Мигающая строка")) << screen();
  // Each of the four colours shows in turn on the line.
  for (const char* colour : {"92m", "96m", "95m", "97m", "92m"}) {
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
      seen = lineWith(screen(true), "Мигающая").find(std::string(colour) + "Мигающая") != std::string::npos;
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen) << colour << "\n" << lineWith(screen(true), "Мигающая");
  }
  keys("x");
  ASSERT_TRUE(waitForText("EXIT=0")) << screen();
  EXPECT_EQ(pane("#{alternate_on}"), "0");
}

TEST_F(InTmux, YesNoQuestionInAWindowTakesLeftThenEnterAsYes) {
  start(
      demo("SETCOLOR(\"W+/B,GR+/R\"); WINDOW(5, 20, 9, 60, \"Вопрос\"); "
           "ANSWERYES(7, 22, \"Удалить статью?\")"));
  ASSERT_TRUE(waitForText("Удалить статью? Да  Нет")) << screen();
  EXPECT_NE(lineWith(screen(), "Вопрос").find("┌"), std::string::npos) << screen();
  // The bar starts on "Нет" (red behind it); Left moves it to "Да ".
  auto barOn = [&](const std::string& answer) {
    return lineWith(screen(true), "Удалить").find("41m" + answer) != std::string::npos;
  };
  ASSERT_TRUE(waitFor([&](const std::string&) { return barOn("Нет"); })) << lineWith(screen(true), "Удалить");
  keys("Left");
  ASSERT_TRUE(waitFor([&](const std::string&) { return barOn("Да"); })) << lineWith(screen(true), "Удалить");
  keys("Enter");
  ASSERT_TRUE(waitForText("EXIT=0")) << screen();
  const std::string after = screen();
  EXPECT_NE(after.find(".T."), std::string::npos) << after;
  EXPECT_EQ(after.find("Вопрос"), std::string::npos) << "the terminal is given back" << after;
  EXPECT_EQ(pane("#{alternate_on}"), "0");
}

// A UTF-8 text file, as Linux has them, shows its Cyrillic in TEXTVIEW and in
// TVIEW alike, decided from the file itself.
TEST_F(InTmux, AUtf8FileShowsItsCharactersInTextViewAndTview) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Строка " + std::to_string(i) + ": съешь же ещё этих мягких булок\n";
  dir_.write("utf8.txt", text);
  for (const std::string& call :
       {"TEXTVIEW(\"" + dir_.file("utf8.txt") + "\")", "TVIEW(\"" + dir_.file("utf8.txt") + "\", 0, 0, 24, 79, 0)"}) {
    SCOPED_TRACE(call);
    start(std::string(QUERN_DEMO) + " '" + call + "'");
    ASSERT_TRUE(waitForText("Строка 2: съешь же ещё этих мягких булок")) << screen();
    EXPECT_EQ(screen().find("╨"), std::string::npos) << "no UTF-8 bytes shown as CP866 glyphs" << screen();
    keys("Escape");
    ASSERT_TRUE(waitForExit()) << screen();
    tmux({"kill-server"});
  }
}

// TEXTVIEW on a CP866 text file: the terminal shows its Cyrillic glyphs in the
// blue window, PgDn moves a page, Esc leaves and the terminal is given back.
TEST_F(InTmux, TextViewShowsACp866FileAndGivesTheTerminalBack) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += toCp866("Строка " + std::to_string(i) + ": съешь же ещё этих мягких булок\r\n");
  dir_.write("view.txt", text);
  start(std::string(QUERN_DEMO) + " 'TEXTVIEW(\"" + dir_.file("view.txt") + "\", , , , , , \"Текст\")'");
  ASSERT_TRUE(waitForText("Строка 1: съешь же ещё этих мягких булок")) << screen();
  std::string s = screen();
  EXPECT_EQ(rowOf(s, 1).substr(0, rowOf(s, 1).find(" съешь")), "│Строка 1:") << s;
  EXPECT_NE(rowOf(s, 0).find("Текст"), std::string::npos) << "the title on the frame" << s;
  EXPECT_NE(rowOf(s, 23).find("Строка 23:"), std::string::npos) << s;
  EXPECT_NE(rowOf(s, 24).find("═══"), std::string::npos) << "the frame's bottom" << s;
  // tmux writes an attribute where it changes, so the blue is set before the line that has it.
  const std::string coloured = screen(true);
  EXPECT_NE(coloured.substr(0, coloured.find("Строка 2:")).rfind("44m"), std::string::npos) << "on blue";

  keys("PPage");  // nothing above the first page
  keys("NPage");
  ASSERT_TRUE(waitFor([](const std::string& now) { return rowOf(now, 1).find("Строка 24:") != std::string::npos; }))
      << screen();
  EXPECT_NE(rowOf(screen(), 23).find("Строка 46:"), std::string::npos) << screen();

  keys("Escape");
  ASSERT_TRUE(waitForText("EXIT=0")) << screen();
  s = screen();
  EXPECT_EQ(s.find("Строка"), std::string::npos) << "the viewer's screen is gone" << s;
  EXPECT_EQ(pane("#{alternate_on}"), "0") << "the terminal is back to its own screen";
}

}  // namespace
}  // namespace quern::test
