// The command lines of both programs: help and version to standard output,
// anything else refused with the usage on the error output before any work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "run.h"
#include "tests/support/temp_dir.h"

namespace quern::test {
namespace {

struct OptionCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  int code;
  const char* out;  // what standard output starts with ("" for nothing)
  const char* err;  // what the error output starts with ("" for nothing)
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, AnswerAndExitCode) {
  const OptionCase& c = GetParam();
  std::vector<std::string> argv{c.program};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  Outcome r = run(argv);
  EXPECT_EQ(r.code, c.code) << r.err;
  EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
  EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
  if (!*c.out) {
    EXPECT_EQ(r.out, "");
  }
  if (!*c.err) {
    EXPECT_EQ(r.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, Options,
    ::testing::Values(
        OptionCase{"PackHelp", QUERN_PACK, {"--help"}, 0, "usage: quern-pack", ""},
        OptionCase{"PackVersion", QUERN_PACK, {"--version"}, 0, "quern-pack " QUERN_VERSION "\n", ""},
        OptionCase{"PackShortHelp", QUERN_PACK, {"-h"}, 0, "usage: quern-pack", ""},
        OptionCase{"PackUnknownOption",
                   QUERN_PACK,
                   {"--pack-it"},
                   2,
                   "",
                   "quern-pack: unknown option --pack-it\nusage: quern-pack"},
        OptionCase{"PackHelpWithMore",
                   QUERN_PACK,
                   {"--help", "x"},
                   2,
                   "",
                   "quern-pack: unexpected argument x\nusage: quern-pack"},
        OptionCase{"PackDryRunWithOption",
                   QUERN_PACK,
                   {"--dry-run", "-v"},
                   2,
                   "",
                   "quern-pack: unknown option -v\nusage: quern-pack"},
        OptionCase{"PackWord", QUERN_PACK, {"now"}, 2, "", "quern-pack: unexpected argument now\nusage: quern-pack"},
        OptionCase{"PackUnknownOptionWithEscapes",
                   QUERN_PACK,
                   {"--\x1b]0;TITLE\a"},
                   2,
                   "",
                   "quern-pack: unknown option --\\x1B]0;TITLE\\x07\nusage: quern-pack"},
        OptionCase{"DemoHelp", QUERN_DEMO, {"--help"}, 0, "usage: quern-demo", ""},
        OptionCase{"DemoVersion", QUERN_DEMO, {"--version"}, 0, "quern-demo " QUERN_VERSION "\n", ""},
        OptionCase{"DemoUnknownOption", QUERN_DEMO, {"--screens", "1"}, 2, "", "quern-demo: unknown option --screens"},
        OptionCase{"DemoShortHelp", QUERN_DEMO, {"-h"}, 0, "usage: quern-demo", ""},
        // A dash and a letter is an option; an expression that starts so goes after "--".
        OptionCase{"DemoUnknownShortOption", QUERN_DEMO, {"-x"}, 2, "", "quern-demo: unknown option -x"},
        OptionCase{"DemoNoExpression", QUERN_DEMO, {"--headless"}, 2, "", "usage: quern-demo"},
        OptionCase{"DemoListWithExpression", QUERN_DEMO, {"--list", "1"}, 2, "", "usage: quern-demo"},
        // Without a terminal there is no gallery to show.
        OptionCase{"DemoNothingWithoutATerminal", QUERN_DEMO, {}, 2, "", "quern-demo: the gallery needs a terminal"},
        OptionCase{"DemoGalleryWithExpression", QUERN_DEMO, {"--gallery", "1"}, 2, "", "usage: quern-demo"},
        // What the error output echoes shows control bytes escaped: a title change or a screen clear stays text.
        OptionCase{"DemoUnknownOptionWithEscapes",
                   QUERN_DEMO,
                   {"--\x1b[2J"},
                   2,
                   "",
                   "quern-demo: unknown option --\\x1B[2J ("},
        OptionCase{"DemoKeyListWithEscapes",
                   QUERN_DEMO,
                   {"--keys", "\x1b]0;TITLE\a", "INKEY(0)"},
                   2,
                   "",
                   "quern-demo: unknown key \"\\x1B]0;TITLE\\x07\""},
        OptionCase{"DemoSyntaxErrorWithEscapes",
                   QUERN_DEMO,
                   {"--headless", "1 \x1b 2"},
                   2,
                   "",
                   "quern-demo: syntax error at character 3: unexpected character '\\x1B'\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// Standard output that cannot be written (a full disk) is a failure of the
// run, whatever the run did, and it is said on the error output.
TEST(DemoOutput, LostStandardOutputIsAFailure) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--headless", "1"}, {"--help"}, {"--version"}, {"--list"}}) {
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", QUERN_DEMO};
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome r = run(argv);
    EXPECT_EQ(r.code, 4) << args[0];
    EXPECT_EQ(r.err, "quern-demo: the standard output could not be written\n") << args[0];
  }
}

// The manual pages keep up with the programs: every option the usage names is
// described in the program's page.
TEST(ManualPages, DescribeEveryOptionOfTheUsage) {
  for (const auto& [program, page] : {std::pair{QUERN_PACK, "quern-pack.1"}, std::pair{QUERN_DEMO, "quern-demo.1"},
                                      std::pair{QUERN_BROWSE, "quern-browse.1"}}) {
    Outcome help = run({program, "--help"});
    ASSERT_EQ(help.code, 0);
    std::ifstream in(std::string(QUERN_MAN_DIR) + "/" + page);
    const std::string man{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(man.empty()) << page;
    size_t options = 0;
    for (size_t at = 0; (at = help.out.find("--", at)) != std::string::npos; at += 2) {
      size_t end = help.out.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
      std::string option = help.out.substr(at + 2, end - at - 2);
      if (option.empty()) continue;
      ++options;
      // A tagged paragraph of its own: ".TP", then the option in bold (with its argument).
      const std::string tag = ".TP\n.B \\-\\-" + option + "\n", tagWithArgument = ".TP\n.BI \\-\\-" + option + " ";
      EXPECT_TRUE(man.find(tag) != std::string::npos || man.find(tagWithArgument) != std::string::npos)
          << page << " lacks --" << option;
    }
    EXPECT_GE(options, 2u) << help.out;
    EXPECT_NE(man.find(".SH EXIT STATUS"), std::string::npos) << page;
  }
}

// The pages render as man shows them without a warning from the formatter
// (an unknown request or escape, a line it cannot fit).
TEST(ManualPages, RenderWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff here";
  for (const char* page : {"quern-pack.1", "quern-demo.1", "quern-browse.1"}) {
    Outcome r = run(
        {"/bin/sh", "-c", "exec groff -k -man -Tutf8 -ww -z -rLL=80n \"$0\"", std::string(QUERN_MAN_DIR) + "/" + page});
    EXPECT_EQ(r.code, 0) << page;
    EXPECT_EQ(r.err, "") << page;
  }
}

// A refused command line touches nothing: the indexes a run would delete stay.
TEST(PackOptions, ARefusedCommandLinePacksNothing) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("BASE"));
  dir.write("ATRIUM.INI", "BASEDIR = " + dir.file("BASE") + "\r\n");
  dir.write("BASE/A.CDX", "index");
  Outcome r = run({QUERN_PACK, "--dryrun"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("BASE/A.CDX"), "index");
}

// --list is the registration the evaluator uses: every routine it prints can be
// called, and a routine's line carries its module, arguments and summary.
TEST(DemoList, EveryListedRoutineIsKnownToTheEvaluator) {
  Outcome r = run({QUERN_DEMO, "--list"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\nSTRING\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  DIVSTR(text, width[, lastWidth])"), std::string::npos) << r.out;
  // A code block is parsed, and its calls resolved, but not run.
  std::string block = "{||";
  size_t routines = 0;
  for (size_t at = 0; (at = r.out.find("\n  ", at)) != std::string::npos; ++at) {
    block += (routines++ ? ", " : " ") + r.out.substr(at + 3, r.out.find('(', at) - at - 3) + "()";
  }
  block += "}";
  Outcome known = run({QUERN_DEMO, "--headless", block});
  EXPECT_EQ(known.code, 0) << block << "\n" << known.err;
  Outcome unknown = run({QUERN_DEMO, "--headless", "{|| NOSUCHONE()}"});
  EXPECT_EQ(unknown.code, 2) << unknown.err;
  EXPECT_GT(routines, 30u) << r.out;
}

}  // namespace
}  // namespace quern::test
