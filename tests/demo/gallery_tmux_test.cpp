// The gallery as a person meets it: quern-demo without arguments in a real
// terminal. Each step waits for what only the key before it can show.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "tmux.h"

namespace quern::test {
namespace {

// The message line, which names what the item under the cursor does.
std::string messageLine(const std::string& screen) { return rowOf(screen, 20); }

TEST_F(InTmux, TheGalleryWalksToAMenuTheViewerAndAmountsInWordsAndEscLeaves) {
  // Down, one key at a time (a menu drops keys typed ahead while it redraws),
  // until the message line names `item`.
  auto downTo = [&](const std::string& item) {
    for (int i = 0; i < 12; ++i) {
      const std::string before = messageLine(screen());
      if (before.find(item) != std::string::npos) return true;
      keys("Down");
      if (!waitFor([&](const std::string& t) { return messageLine(t) != before; })) return false;
    }
    return false;
  };
  startShell();
  ASSERT_TRUE(waitForText(kPrompt)) << screen();
  typeLine("cd " + dir_.path() + " && " + QUERN_DEMO + "; echo EXIT=$?");
  ASSERT_TRUE(waitForText("Нажмите любую клавишу")) << screen();
  EXPECT_NE(screen().find("Команда Quern"), std::string::npos) << screen();

  keys("Space");  // past the title screen
  ASSERT_TRUE(waitForText("Главное меню")) << screen();
  std::string s = screen();
  EXPECT_NE(rowOf(s, 24).find("1Помощь 2Вызовы"), std::string::npos) << s;
  EXPECT_NE(s.find("Галерея библиотеки Quern"), std::string::npos) << s;
  EXPECT_NE(messageLine(s).find("WINDOW, SHADOW"), std::string::npos) << "the message line names item 1\n" << s;

  // A menu: the choice list among the menus of every kind.
  ASSERT_TRUE(downTo("Семь видов:")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitForText("Просмотровое меню")) << screen();
  ASSERT_TRUE(downTo("READMENUOL")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitForText("Новый документ")) << screen();
  s = screen();
  EXPECT_NE(s.find("Печать (нет принтера)"), std::string::npos) << "a disabled line is shown" << s;
  keys("Down");  // to "Открыть..."
  keys("Enter");
  ASSERT_TRUE(waitForText("READMENUOL вернул 2: Открыть...")) << screen();
  keys("Enter");  // Ok
  ASSERT_TRUE(waitFor([](const std::string& t) { return t.find("READMENUOL вернул") == std::string::npos; }));
  keys("Escape");  // back from the menus of every kind
  ASSERT_TRUE(waitFor([](const std::string& t) { return t.find("Просмотровое меню") == std::string::npos; }))
      << screen();

  // The viewer on the large generated file: its first line, then End shows its last.
  ASSERT_TRUE(downTo("миллион строк")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitForText("Строка 000000001")) << screen();
  keys("End");
  ASSERT_TRUE(waitForText("Строка 001000000")) << screen();
  keys("Escape");
  ASSERT_TRUE(waitForText("Главное меню")) << screen();

  // Amounts in words for a number typed into the entry form.
  ASSERT_TRUE(downTo("RUB и TENGE")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitForText("Введите сумму")) << screen();
  keys("2026");  // the field's first key replaces its sample amount
  keys("Enter");
  ASSERT_TRUE(waitForText("Две тысячи двадцать шесть")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitFor([](const std::string& t) { return t.find("Две тысячи") == std::string::npos; })) << screen();

  keys("Escape");  // leaves the gallery
  ASSERT_TRUE(waitForExit()) << screen();
  s = screen();
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
  EXPECT_EQ(s.find("Главное меню"), std::string::npos) << "the terminal is given back" << s;
  EXPECT_EQ(pane("#{alternate_on}"), "0");
  EXPECT_EQ(pane("#{cursor_flag}"), "1") << "the cursor is shown again";
  // The shell's prompt is back, and the line discipline as the shell had it:
  // what is typed is echoed and read by lines.
  ASSERT_TRUE(waitFor([](const std::string& t) {
    return lineWith(t, "EXIT=0") != "" && t.find(kPrompt, t.find("EXIT=0")) != std::string::npos;
  })) << screen();
  typeLine("stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '; echo STTY");
  ASSERT_TRUE(waitForText("icanon echo STTY")) << screen();
}

// Killed while a show works in its scratch folder, the gallery removes it.
TEST_F(InTmux, TheGalleryKilledMidwayLeavesNoScratchFolder) {
  for (int sig : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    if (HasFatalFailure()) return;
    TearDown();
    const std::string tmp = dir_.path() + "/tmp" + std::to_string(sig);
    std::filesystem::create_directory(tmp);
    start("TMPDIR=" + tmp + " sh -c 'echo $$ > " + dir_.file("pid") + "; exec \"$0\"' " + QUERN_DEMO);
    ASSERT_TRUE(waitForText("Нажмите любую клавишу")) << screen();
    keys("Space");
    ASSERT_TRUE(waitForText("Главное меню")) << screen();
    for (int i = 0; i < 12 && messageLine(screen()).find("миллион строк") == std::string::npos; ++i) {
      const std::string before = messageLine(screen());
      keys("Down");
      ASSERT_TRUE(waitFor([&](const std::string& t) { return messageLine(t) != before; })) << screen();
    }
    keys("Enter");
    ASSERT_TRUE(waitForText("Строка 000000001")) << screen();
    ASSERT_FALSE(std::filesystem::is_empty(tmp)) << "the show works in its scratch folder";
    ASSERT_EQ(::kill(static_cast<pid_t>(std::stol(dir_.read("pid"))), sig), 0);
    ASSERT_TRUE(waitForExit()) << screen();
    EXPECT_NE(screen().find("EXIT=" + std::to_string(128 + sig)), std::string::npos) << screen();
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the scratch folder is gone";
  }
}

// The main menu walked end to end as a person does: every stop of the bar is an
// item the message line names (the rule lines between the groups are passed).
TEST_F(InTmux, TheMainMenuWalkedEndToEndStopsOnlyWhereTheBarIsSeen) {
  start(QUERN_DEMO);
  ASSERT_TRUE(waitForText("Нажмите любую клавишу")) << screen();
  keys("Space");
  ASSERT_TRUE(waitForText("Главное меню")) << screen();
  std::vector<std::string> stops{trimmed(messageLine(screen()))};
  for (int i = 0; i < 8; ++i) {
    const std::string before = messageLine(screen());
    keys("Down");
    ASSERT_TRUE(waitFor([&](const std::string& t) { return messageLine(t) != before; })) << "stop " << i << screen();
    stops.push_back(trimmed(messageLine(screen())));
  }
  for (const std::string& m : stops) EXPECT_NE(m, "") << "a stop where the bar cannot be seen";
  EXPECT_NE(stops.back().find("SAYARRAY и GETARRAY"), std::string::npos) << "the last item after eight stops";
  keys("Escape");
  ASSERT_TRUE(waitForExit()) << screen();
}

}  // namespace
}  // namespace quern::test
