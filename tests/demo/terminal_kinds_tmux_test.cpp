// quern-demo on terminals other than the usual one: larger, without colours, none at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/demo/run.h"
#include "tests/demo/tmux.h"

namespace quern::test {
namespace {

const std::string kMenu = "READMENU(0,0,5,20,{\"alpha\",\"beta\"},1,\"\",NIL,\"W+/B,GR+/R\")";

std::string menuCommand() { return std::string(QUERN_DEMO) + " '" + kMenu + "'"; }

// Whether reverse video is in force where `text` starts on a screen captured with
// its attributes: tmux writes SGR sequences only where the attributes change, so
// every sequence before it counts (0 or none resets, 7 sets, 27 clears).
bool reversedAt(const std::string& captured, const std::string& text) {
  const size_t end = captured.find(text);
  bool reverse = false;
  for (size_t at = captured.find("\x1b["); at < end; at = captured.find("\x1b[", at + 1)) {
    const size_t m = captured.find_first_not_of("0123456789;", at + 2);
    if (m == std::string::npos || captured[m] != 'm') continue;
    std::string params = captured.substr(at + 2, m - at - 2);
    if (params.empty()) reverse = false;
    for (size_t p = 0; p <= params.size();) {
      const size_t q = std::min(params.find(';', p), params.size());
      const std::string n = params.substr(p, q - p);
      if (n == "0" || n.empty()) reverse = false;
      if (n == "7") reverse = true;
      if (n == "27") reverse = false;
      p = q + 1;
    }
  }
  return reverse;
}

TEST_F(InTmux, TheScreenStandsCentredOnALargerTerminal) {
  cols_ = 120;
  rows_ = 40;
  start(menuCommand());
  ASSERT_TRUE(waitForText("alpha")) << screen();
  const std::string s = screen();
  // 40 rows and 120 columns leave 7 rows above and 20 columns beside the 80x25 screen.
  int row = -1;
  for (int r = 0; r < rows_; ++r)
    if (rowOf(s, r).find("alpha") != std::string::npos) row = r;
  EXPECT_EQ(row, 7) << s;  // the menu's first item is on the screen's top row
  EXPECT_EQ(rowOf(s, row).find("alpha"), 20u) << s;
  for (int r = 0; r < 7; ++r) EXPECT_EQ(trimmed(rowOf(s, r)), "") << "row " << r << " stays blank\n" << s;
  keys("Enter");
  ASSERT_TRUE(waitForExit()) << screen();
  EXPECT_NE(screen().find("EXIT=0"), std::string::npos) << screen();
}

// Without colours every highlight must still be seen: the light bar is drawn the
// other way from the standard pair, even where both pairs have a coloured background.
class WithoutColours : public InTmux, public ::testing::WithParamInterface<const char*> {
 protected:
  // Whether the bar (on `bar`) and the other item look different.
  bool barStandsOut(const std::string& bar, const std::string& other) {
    const std::string s = screen(true);
    return reversedAt(s, bar) != reversedAt(s, other);
  }
};

TEST_P(WithoutColours, TheLightBarStaysVisible) {
  term_ = GetParam();
  start(menuCommand());
  ASSERT_TRUE(waitForText("beta")) << screen();
  EXPECT_TRUE(barStandsOut("alpha", "beta")) << screen(true);
  const bool barReversed = reversedAt(screen(true), "alpha");
  keys("Down");  // the bar moves to beta, and its look goes with it
  EXPECT_TRUE(waitFor([&](const std::string&) {
    return barStandsOut("beta", "alpha") && reversedAt(screen(true), "beta") == barReversed;
  })) << screen(true);
  keys("Escape");
  ASSERT_TRUE(waitForExit()) << screen();
}

INSTANTIATE_TEST_SUITE_P(Terminals, WithoutColours, ::testing::Values("vt100", "xterm-mono"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string name = i.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// TERM=dumb on a real terminal, and no terminal at all: the usage, and one line saying why.
TEST_F(InTmux, TheGalleryNotStartedSaysWhy) {
  term_ = "dumb";
  start(QUERN_DEMO);
  ASSERT_TRUE(waitForExit()) << screen();
  const std::string s = screen();
  EXPECT_NE(s.find("the gallery needs a terminal"), std::string::npos) << s;
  EXPECT_NE(s.find("EXIT=2"), std::string::npos) << s;

  const Outcome r = run({QUERN_DEMO});  // standard input is no terminal here
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("the gallery needs a terminal"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("usage:"), std::string::npos) << "the usage follows" << r.err;
}

}  // namespace
}  // namespace quern::test
