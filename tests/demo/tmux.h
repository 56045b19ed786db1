// A real terminal for the tests: a tmux server of our own runs the program,
// send-keys types, capture-pane reads the screen with its colours.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run.h"
#include "tests/support/temp_dir.h"

namespace quern::test {

inline std::string tmuxPath() {
  for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"})
    if (::access(p, X_OK) == 0) return p;
  return "";
}

// The row `r` of a captured screen, or "" past its end.
inline std::string rowOf(const std::string& screen, int r) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 0; std::getline(in, line); ++i)
    if (i == r) return line;
  return "";
}

// The line of a captured screen that holds `part`, or "".
inline std::string lineWith(const std::string& screen, const std::string& part) {
  size_t at = screen.find(part);
  if (at == std::string::npos) return "";
  size_t start = screen.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

inline std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A tmux server of our own on its own socket with one 80x25 window, which runs
// a shell script; the server ends with the test.
class InTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed";
    dir_.write("tmux.conf", "set -g status off\n");  // the whole window is the program's
  }
  void TearDown() override {
    if (started_) tmux({"kill-server"});
  }

  Outcome tmux(std::vector<std::string> args) {
    std::vector<std::string> argv{tmux_, "-u", "-f", dir_.file("tmux.conf"), "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  // The terminal that start() opens: its kind and size.
  std::string term_ = "tmux-256color";
  int cols_ = 80, rows_ = 25;
  // Runs `program` (a shell command line) in the terminal, then prints its exit
  // status as EXIT=n and keeps the window open.
  void start(const std::string& program, const std::string& after = "") {
    dir_.write("run.sh",
               "export TERM=" + term_ + " LANG=C.UTF-8\n" + program + "\necho EXIT=$?\n" + after + "\nsleep 60\n");
    Outcome r = tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(cols_), "-y", std::to_string(rows_),
                      "sh " + dir_.file("run.sh")});
    started_ = r.code == 0;
    ASSERT_TRUE(started_) << r.err;
  }
  // An interactive shell whose prompt is `kPrompt` and a blank, for commands
  // typed as a person types them.
  static constexpr const char* kPrompt = "quern-test$";
  void startShell() {
    Outcome r = tmux({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25",
                      std::string("env TERM=tmux-256color LANG=C.UTF-8 PS1='") + kPrompt + " ' sh -i"});
    started_ = r.code == 0;
    ASSERT_TRUE(started_) << r.err;
  }
  // Types a line into the shell and presses Enter.
  void typeLine(const std::string& line) {
    tmux({"send-keys", "-t", "t", "-l", line});
    keys("Enter");
  }
  // The command line that runs quern-demo on `expr`, its process id written to a file.
  std::string demo(const std::string& expr) {
    return "sh -c 'echo $$ > " + dir_.file("pid") + "; exec \"$0\" \"$1\"' " + QUERN_DEMO + " '" + expr + "'";
  }
  pid_t programPid() { return static_cast<pid_t>(std::stol("0" + dir_.read("pid"))); }

  std::string screen(bool colours = false) {
    std::vector<std::string> args{"capture-pane", "-p", "-t", "t"};
    if (colours) args.insert(args.begin() + 1, "-e");
    return tmux(args).out;
  }
  // A tmux format of the pane, such as #{alternate_on}.
  std::string pane(const std::string& format) {
    std::string out = tmux({"display-message", "-p", "-t", "t", format}).out;
    return out.substr(0, out.find('\n'));
  }
  void keys(const std::string& k) { tmux({"send-keys", "-t", "t", k}); }
  void resize(int cols, int rows) {
    tmux({"resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  }
  // Waits until the screen satisfies `ok`, up to ten seconds.
  bool waitFor(const std::function<bool(const std::string&)>& ok) {
    for (int i = 0; i < 200; ++i) {
      if (ok(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool waitForText(const std::string& text) {
    return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
  // Waits until the shell has printed the program's exit status: the typed command line
  // holds "EXIT=$?" too, so only "EXIT=" followed by a digit counts.
  bool waitForExit() {
    return waitFor([](const std::string& s) {
      for (size_t at = s.find("EXIT="); at != std::string::npos; at = s.find("EXIT=", at + 1))
        if (at + 5 < s.size() && std::isdigit(static_cast<unsigned char>(s[at + 5]))) return true;
      return false;
    });
  }

  test::TempDir dir_;

 private:
  std::string tmux_ = tmuxPath();
  std::string socket_ = "quern-demo-test-" + std::to_string(::getpid());
  bool started_ = false;
};

}  // namespace quern::test
