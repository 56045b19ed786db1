// An entry form in a real terminal: what the person types in Cyrillic reaches
// the variables as code page 866 text.
#include "tests/demo/tmux.h"

namespace quern::test {
namespace {

TEST_F(InTmux, CyrillicTypedIntoAFormLandsInTheVariables) {
  start(
      demo("A := \"          \"; B := \"          \"; SAYAT(5, 2, \"Имя:\"); SAYAT(7, 2, \"Город:\");"
           "F := {{\"A\", \"C\", 0, 0, 5, 10, 0, \"@S10\", NIL}, {\"B\", \"C\", 0, 0, 7, 10, 0, \"@!\", NIL}};"
           "SAYARRAY(F); GETARRAY(F); {A, B}"));
  ASSERT_TRUE(waitForText("Город:")) << screen();
  // A character the code page lacks (the euro sign) is not stored.
  tmux({"send-keys", "-t", "t", "-l", "Пёт€р"});
  ASSERT_TRUE(waitFor([](const std::string& s) { return lineWith(s, "Имя:").find("Пётр") != std::string::npos; }))
      << screen();
  keys("Enter");
  tmux({"send-keys", "-t", "t", "-l", "тверь"});
  ASSERT_TRUE(waitFor([](const std::string& s) { return lineWith(s, "Город:").find("ТВЕРЬ") != std::string::npos; }))
      << screen();
  keys("Enter");  // on the last field: the form ends
  ASSERT_TRUE(waitForExit()) << screen();
  std::string s = screen();
  EXPECT_NE(s.find("{\"Пётр      \", \"ТВЕРЬ     \"}"), std::string::npos) << s;
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

}  // namespace
}  // namespace quern::test
