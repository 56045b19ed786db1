#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>

#include "packer/packer.h"
#include "platform/core/date.h"
#include "platform/core/settings.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "tests/support/runtime.h"
#include "tests/support/temp_dir.h"

namespace quern {
namespace {

// Runs CONFIG over a file with the given content, with BASEDIR declared "" and
// CONFARRAY accepting BASEDIR; returns what BASEDIR holds afterwards.
Value configure(const std::string& content) {
  test::TempDir dir;
  dir.write("ATRIUM.INI", content);
  memvars().clear();
  memvars().declarePublic("BASEDIR", Value(""));
  memvars().declarePublic("CONFARRAY", Value::makeList({Value("BASEDIR")}));
  CONFIG(dir.file("ATRIUM.INI"));
  return *memvars().find("BASEDIR");
}

std::string show(const Value& v) {
  if (v.isText()) return "text:" + v.text();
  if (v.isNumber()) return "number:" + std::to_string(v.num());
  if (v.isLogical()) return v.logical() ? "logical:T" : "logical:F";
  return "other";
}

struct ConfigCase {
  std::string content;
  std::string expected;
};

class ConfigValues : public test::WithRuntime, public testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigValues, StoresTheValueOfItsKind) { EXPECT_EQ(show(configure(GetParam().content)), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigValues,
    ::testing::Values(ConfigCase{"// the database\r\nBASEDIR = C:\\ARTICLES\\BASE   && where it lives\r\n",
                                 "text:C:\\ARTICLES\\BASE"},
                      ConfigCase{"basedir = c:\\db\r\n", "text:c:\\db"},     // name upper-cased, value kept
                      ConfigCase{"BASEDIR=C:\\DB//old\r\n", "text:C:\\DB"},  // cut at "//"
                      ConfigCase{"BASEDIR=A//B&&c\r\n", "text:A//B"},        // "&&" wins over an earlier "//"
                      ConfigCase{"BASEDIR==X\r\n", "text:=X"},               // further "=" belong to the value
                      ConfigCase{"BASEDIR=YES\r\n", "logical:T"}, ConfigCase{"BASEDIR=T\r\n", "logical:T"},
                      ConfigCase{"BASEDIR=E\r\n", "logical:T"},     // in both words: true first
                      ConfigCase{"BASEDIR=e .t\r\n", "logical:T"},  // a piece with the inner space
                      ConfigCase{"BASEDIR=NO\r\n", "logical:F"}, ConfigCase{"BASEDIR=N\r\n", "logical:F"},
                      ConfigCase{"BASEDIR=A\r\n", "logical:F"}, ConfigCase{"BASEDIR=X\r\n", "text:X"},
                      ConfigCase{"BASEDIR=12\r\n", "number:12.000000"},
                      ConfigCase{"BASEDIR=1-2\r\n", "number:-1.000000"},
                      ConfigCase{"BASEDIR=1.5\r\n", "number:1.500000"},
                      ConfigCase{"BASEDIR=1.2.3\r\n", "text:1.2.3"},  // no valid expression: kept as text
                      ConfigCase{"BASEDIR=.\r\n", "text:."}, ConfigCase{"BASEDIR=5-\r\n", "text:5-"},
                      ConfigCase{"BASEDIR=   \r\n", "text:"},      // empty value: ignored
                      ConfigCase{"BASE=C:\\DB\r\n", "text:"},      // accepted, but lands in a private
                      ConfigCase{"BASEDIRS=C:\\DB\r\n", "text:"},  // longer than the entry
                      ConfigCase{"=C:\\DB\r\n", "text:"},          // empty name: ignored
                      ConfigCase{"BASEDIR=C:\\ONE\r\nBASEDIR=C:\\TWO\r\n", "text:C:\\TWO"},  // the later line wins
                      ConfigCase{"[section]\r\nBASEDIR=/srv/db\r\n", "text:/srv/db"},
                      ConfigCase{"# written on Linux\nBASEDIR = /srv/db\nOTHER=1\n",
                                 "text:/srv/db"},                                    // lone LF ends lines
                      ConfigCase{"BASEDIR=\t/x\t\r\n", "text:/x"},                   // tabs around the value are blanks
                      ConfigCase{"BASEDIR\t=\t/srv/db\n", "text:/srv/db"},           // and around the "="
                      ConfigCase{"\tBASEDIR = /srv/my db \t\n", "text:/srv/my db"},  // inner blanks stay
                      ConfigCase{"\xEF\xBB\xBF"
                                 "BASEDIR=/srv/db\n",
                                 "text:/srv/db"},  // a byte-order mark first
                      ConfigCase{"X=1\n\xEF\xBB\xBF"
                                 "BASEDIR=/srv/db\n",
                                 "text:"},                               // only at the start of the file
                      ConfigCase{"BASEDIR=C:\\LAST", "text:C:\\LAST"}),  // no line end at all
    [](const auto& instance) {
      // The line's letters and digits, the rest as "_", and the case's place to keep names apart.
      std::string name;
      for (unsigned char c : instance.param.content) name += std::isalnum(c) ? static_cast<char>(c) : '_';
      return name.substr(0, 40) + "_" + std::to_string(instance.index);
    });

class Config : public test::WithRuntime {};

TEST_F(Config, MissingFileSetsNothing) {
  memvars().declarePublic("BASEDIR", Value("kept"));
  memvars().declarePublic("CONFARRAY", Value::makeList({Value("BASEDIR")}));
  CONFIG("/nonexistent-folder/ATRIUM.INI");
  EXPECT_EQ(memvars().find("BASEDIR")->text(), "kept");
  EXPECT_EQ(memvars().find("PARNAME"), nullptr) << "CONFIG's privates are gone after it returns";
}

TEST(IsNumeric, OnlySignsDigitsAndPoints) {
  EXPECT_TRUE(ISNUMERIC(""));
  EXPECT_TRUE(ISNUMERIC("+-.1234567890"));
  EXPECT_FALSE(ISNUMERIC("1e5"));
  EXPECT_FALSE(ISNUMERIC("1 2"));
}

// SETPUBLIC reads ATRIUM.INI from the current folder.
class SetPublic : public test::WithRuntime {
 protected:
  void SetUp() override {
    ASSERT_NE(::getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    memvars().declarePublic("BASEDIR", Value(""));
  }
  void TearDown() override { ASSERT_EQ(::chdir(cwd_), 0); }
  std::string basedirAfter(const std::string& ini) {
    if (!ini.empty()) dir_.write("ATRIUM.INI", ini);
    SETPUBLIC();
    return memvars().find("BASEDIR")->text();
  }
  test::TempDir dir_;
  char cwd_[4096];
};

TEST_F(SetPublic, GivesTheFolderItsBackslash) {
  EXPECT_EQ(basedirAfter(""), "\\") << "without ATRIUM.INI: the root folder";
  EXPECT_EQ(basedirAfter("BASEDIR=C:\\DATA\r\n"), "C:\\DATA\\");
  EXPECT_EQ(basedirAfter("BASEDIR=C:\\DATA\\\r\n"), "C:\\DATA\\");
  EXPECT_EQ(basedirAfter("BASEDIR=C:\r\n"), "C:\\");
  EXPECT_EQ(basedirAfter("BASEDIR=/srv/db\n"), "/srv/db/") << "a Linux folder gets a slash";
  EXPECT_EQ(basedirAfter("BASEDIR=/srv/db/\n"), "/srv/db/");
}

TEST_F(SetPublic, KeepsAFolderThatLooksLikeANumberOrLogicalAsText) {
  EXPECT_EQ(basedirAfter("BASEDIR=12\r\n"), "12\\");
  EXPECT_EQ(basedirAfter("BASEDIR=YES\r\n"), "YES\\");
}

TEST_F(SetPublic, FixesTheSettings) {
  basedirAfter("");
  const Settings& s = settings();
  EXPECT_TRUE(s.on(Setting::Exclusive));
  EXPECT_TRUE(s.on(Setting::Escape));
  EXPECT_TRUE(s.on(Setting::Intensity));
  EXPECT_FALSE(s.on(Setting::Deleted));
  EXPECT_FALSE(s.on(Setting::Printer));
  EXPECT_FALSE(s.on(Setting::Bell));
  EXPECT_FALSE(s.on(Setting::Scoreboard));
  EXPECT_EQ(formatDate(makeDate(1999, 3, 5), settings().dateFormat()), "05.03.99");
  ASSERT_TRUE(memvars().find("CONFARRAY")->isList());

  settings().set(Setting::DateFormat, Value("MM/DD/YYYY"));
  SETPUBLIC();
  EXPECT_EQ(formatDate(makeDate(1999, 3, 5), settings().dateFormat()), "05.03.1999") << "a century in force stays";
}

}  // namespace
}  // namespace quern
