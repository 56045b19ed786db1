// quern-demo in a real terminal: tmux runs it, send-keys types, capture-pane
// reads the screen with its colours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "run.h"

namespace quern::test {
namespace {

std::string tmuxPath() {
  for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"})
    if (::access(p, X_OK) == 0) return p;
  return "";
}

// A tmux server of our own on its own socket, ended with the test.
class Tmux {
 public:
  Tmux() : tmux_(tmuxPath()), socket_("quern-demo-test-" + std::to_string(::getpid())) {}
  ~Tmux() {
    if (started_) tmux({"kill-server"});
  }
  bool available() const { return !tmux_.empty(); }

  Outcome tmux(std::vector<std::string> args) {
    std::vector<std::string> argv{tmux_, "-u", "-f", "/dev/null", "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  bool start(const std::string& command) {
    Outcome r = tmux({"new-session", "-d", "-s", "demo", "-x", "100", "-y", "30", command});
    started_ = r.code == 0;
    return started_;
  }
  std::string screen(bool colours = false) {
    std::vector<std::string> args{"capture-pane", "-p", "-t", "demo"};
    if (colours) args.insert(args.begin() + 1, "-e");
    return tmux(args).out;
  }
  void keys(const std::string& k) { tmux({"send-keys", "-t", "demo", k}); }
  // Waits until the screen satisfies `ok`, up to ten seconds.
  bool waitFor(const std::function<bool(const std::string&)>& ok) {
    for (int i = 0; i < 200; ++i) {
      if (ok(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string tmux_;
  std::string socket_;
  bool started_ = false;
};

std::string lineWith(const std::string& text, const std::string& part) {
  size_t at = text.find(part);
  if (at == std::string::npos) return "";
  size_t start = text.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, text.find('\n', at) - start);
}

TEST(InTmux, AlertBoxAppearsFramedInColourAndAKeyEndsIt) {
  Tmux t;
  if (!t.available()) GTEST_SKIP() << "tmux is not installed";
  std::string command = std::string("env TERM=tmux-256color LANG=C.UTF-8 ") + QUERN_DEMO +
                        " 'SETCOLOR(\"GR+/B\"); SAYAT(2, 5, \"Привет, мир\"); 1 + \"a\"'"
                        "; echo EXIT=$?; sleep 60";
  ASSERT_TRUE(t.start(command));
  ASSERT_TRUE(t.waitFor([](const std::string& screen) { return screen.find("Завершить") != std::string::npos; })) << t.screen();

  std::string s = t.screen();
  EXPECT_NE(lineWith(s, "Привет, мир").find("     Привет, мир"), std::string::npos) << s;
  std::string message = lineWith(s, "Ошибка BASE/1001");
  EXPECT_NE(message.find("║  Ошибка BASE/1001  Ошибка аргумента: +  ║"), std::string::npos) << s;
  EXPECT_NE(lineWith(s, "╔").find("╔═════"), std::string::npos) << s;
  EXPECT_NE(lineWith(s, "╚").find("═════╝"), std::string::npos) << s;

  // Colours as the terminal got them: red behind the box, blue behind the choice
  // and the text written in yellow on blue.
  std::string coloured = t.screen(true);
  std::string box = lineWith(coloured, "Ошибка BASE/1001");
  EXPECT_NE(box.find("41m"), std::string::npos) << box;
  std::string choice = lineWith(coloured, "Завершить");
  EXPECT_NE(choice.find("44m"), std::string::npos) << choice;
  std::string greeting = lineWith(coloured, "Привет");
  EXPECT_NE(greeting.find("44m"), std::string::npos) << greeting;
  EXPECT_NE(greeting.find("93m"), std::string::npos) << greeting;

  // Esc shows the box again; Enter ("Завершить") ends the program.
  t.keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(t.screen().find("Завершить"), std::string::npos);
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor([](const std::string& screen) { return screen.find("EXIT=") != std::string::npos; })) << t.screen();
  s = t.screen();
  EXPECT_NE(s.find("EXIT=1"), std::string::npos) << s;
  EXPECT_EQ(s.find("╔"), std::string::npos) << "the terminal is given back" << s;
  EXPECT_NE(s.find("Ошибка BASE/1001  Ошибка аргумента: +"), std::string::npos) << "the last words stay" << s;
}

TEST(InTmux, KeysOfTheTerminalReachTheProgram) {
  Tmux t;
  if (!t.available()) GTEST_SKIP() << "tmux is not installed";
  std::string command = std::string("env TERM=tmux-256color LANG=C.UTF-8 ") + QUERN_DEMO +
                        " 'SAYAT(0, 0, \"Жду\"); {INKEY(0), INKEY(0), INKEY(0), INKEY(0), INKEY(0)}'"
                        "; echo EXIT=$?; sleep 60";
  ASSERT_TRUE(t.start(command));
  ASSERT_TRUE(t.waitFor([](const std::string& screen) { return screen.find("Жду") != std::string::npos; })) << t.screen();
  // A terminal smaller than 80x25 shows what fits, and a resize redraws.
  t.tmux({"resize-window", "-t", "demo", "-x", "30", "-y", "8"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  t.tmux({"resize-window", "-t", "demo", "-x", "100", "-y", "30"});
  ASSERT_TRUE(t.waitFor([](const std::string& screen) { return screen.find("Жду") != std::string::npos; })) << t.screen();
  for (const char* k : {"Up", "M-a", "F10", "C-PPage", "Escape"}) {
    t.keys(k);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a lone Esc is told by its pause
  }
  ASSERT_TRUE(t.waitFor([](const std::string& screen) { return screen.find("EXIT=") != std::string::npos; })) << t.screen();
  std::string s = t.screen();
  EXPECT_NE(s.find("{5, 286, -9, 31, 27}"), std::string::npos) << s;
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

TEST(InTmux, BatchReportStaysOnTheTerminalAroundTheAlertBox) {
  Tmux t;
  if (!t.available()) GTEST_SKIP() << "tmux is not installed";
  std::string command = std::string("env TERM=tmux-256color LANG=C.UTF-8 ") + QUERN_ALERT_PROBE + "; echo EXIT=$?; sleep 60";
  ASSERT_TRUE(t.start(command));
  auto boxShown = [](const std::string& s) { return s.find("Повторить") != std::string::npos; };
  ASSERT_TRUE(t.waitFor(boxShown)) << t.screen();
  std::string s = t.screen();
  EXPECT_NE(s.find("Ошибка DBFQRN/1001  Ошибка открытия: AREAS.DBF"), std::string::npos) << s;
  EXPECT_NE(s.find("(Код DOS-ошибки: 5)"), std::string::npos) << s;
  EXPECT_NE(s.find(" Завершить    Повторить "), std::string::npos) << s;
  EXPECT_EQ(s.find("Пропустить"), std::string::npos) << "no default is allowed" << s;

  t.keys("Right");
  t.keys("Enter");  // "Повторить"
  ASSERT_TRUE(t.waitFor([](const std::string& screen) { return screen.find("retried") != std::string::npos; })) << t.screen();
  ASSERT_TRUE(t.waitFor(boxShown)) << t.screen();
  t.keys("Enter");  // "Завершить"
  ASSERT_TRUE(t.waitFor([](const std::string& screen) { return screen.find("EXIT=") != std::string::npos; })) << t.screen();
  s = t.screen();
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

}  // namespace
}  // namespace quern::test
