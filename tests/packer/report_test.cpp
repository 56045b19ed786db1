/*
 * Checks the packer's report by running its print functions on the runtime's console and reading
 * the screen rows back. SetUp declares the public sums OLDSIZE, NEWSIZE and RELEASED; SAYBASELEN
 * prints a file's line and adds its sizes to them, and printTotals shows the sums at the end. The
 * calls share one cursor, so their order decides which row a text lands on. A report line first
 * moves to a new row, which is why the first one is expected on row 1.
 */
#include <gtest/gtest.h>

#include "packer/packer.h"
#include "platform/console/console.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "tests/support/runtime.h"

namespace quern {
namespace {

class Report : public test::WithRuntime {
 protected:
  void SetUp() override {
    memvars().declarePublic("OLDSIZE", Value::fixed(0));
    memvars().declarePublic("NEWSIZE", Value::fixed(0));
    memvars().declarePublic("RELEASED", Value::fixed(0));
  }
  // Cuts the blanks that fill the row up to the screen's width. On a blank row find_last_not_of
  // gives npos, and npos + 1 wraps to 0, so the result is an empty string.
  static std::string row(int r) {
    std::string s = console().cells().rowText(r);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  static Totals totals() { return Totals::visible("TEST"); }
  static void addToOld(double bytes) {
    Value* v = memvars().find("OLDSIZE");
    *v = Value::num(v->num() + bytes);
  }
};

TEST_F(Report, WorkedExampleScreenRowByRow) {
  console().clear();
  printTitle();
  // These bytes enter OLDSIZE but not RELEASED: the old total is 2097152 + 10240 + 1523712 +
  // 8388608 = 12019712, while released is 512 + 322048 + 3145728 = 3468288.
  addToOld(2097152);  // the deleted index files
  printIndexLine(totals());
  printReportHeader();
  SAYBASELEN("QUERN.DBF", Value::fixed(10240), Value::fixed(9728));
  SAYBASELEN("C:\\BASE\\ARTICLES.DBF", Value::fixed(1523712), Value::fixed(1201664));
  SAYBASELEN("C:\\BASE\\ARTICLES.FPT", Value::fixed(8388608), Value::fixed(5242880));
  printTotals(totals());

  const char* expected[] = {
      "",
      "QUERN Database Packer.",
      "All Indexes are killed. (    2097152 )",
      "  DataBase                               Old Size    New Size   Released",
      "---------------------------------------|-----------|-----------|-----------",
      "QUERN.DBF                                    10240      9728       512",
      "C:\\BASE\\ARTICLES.DBF                       1523712   1201664    322048",
      "C:\\BASE\\ARTICLES.FPT                       8388608   5242880   3145728",
      "---------------------------------------|-----------|-----------|-----------",
      "                 Total:                  12019712   6454272   3468288",
  };
  for (int r = 0; r < 10; ++r) EXPECT_EQ(row(r), expected[r]) << "row " << r;
  for (int r = 10; r < 25; ++r) EXPECT_EQ(row(r), "") << "row " << r;
  EXPECT_EQ(memvars().find("RELEASED")->num(), 3468288);
}

TEST_F(Report, IndexLineWithoutIndexesKeepsTheFixedZero) {
  printIndexLine(totals());
  EXPECT_EQ(row(1), "All Indexes are killed. (          0 )");
}

TEST_F(Report, NameColumnIsPaddedToFortyAndALongerNameKeepsItsEnd) {
  SAYBASELEN(std::string(40, 'N'), Value::fixed(1), Value::fixed(0));
  EXPECT_EQ(row(1), std::string(40, 'N') + "         1         0         1");
  // The end tells the tables apart: the cut shows at the start.
  const std::string folder = "/srv/a-rather-long-folder-name/of-the-articles/DATA\\";
  SAYBASELEN(folder + "LETTERS.DBF", Value::fixed(0), Value::fixed(0));
  SAYBASELEN(folder + "LETTERS.FPT", Value::fixed(0), Value::fixed(0));
  EXPECT_EQ(row(2), "...name/of-the-articles/DATA\\LETTERS.DBF         0         0         0");
  EXPECT_EQ(row(3).substr(0, 40), "...name/of-the-articles/DATA\\LETTERS.FPT");
  // A name of 41 characters loses its first four: three dots and the last 37 make up the 40 of the
  // column.
  EXPECT_EQ(report::nameColumn(std::string(41, 'M')), "..." + std::string(37, 'M'));
}

TEST_F(Report, NumbersThatFillTheirFieldKeepABlankBeforeThem) {
  // Ten digits in a field of ten, and a total of twenty digits before one of ten.
  SAYBASELEN("BIG.FPT", Value::fixed(9999999999.0), Value::fixed(1234567890));
  // 81 characters: the screen wraps the line onto the next row.
  EXPECT_EQ(console().cells().rowText(1) + row(2),
            padRight("BIG.FPT", 40) + " 9999999999 1234567890          8765432109");
  // Doubles of this size lie 4096 apart, so the literal ending in 969129 is held, and printed, as
  // the nearest one, ending in 969920.
  memvars().find("OLDSIZE")->operator=(Value::num(19331074091173969129.0));
  memvars().find("NEWSIZE")->operator=(Value::num(757041128));
  memvars().find("RELEASED")->operator=(Value::num(0));
  printTotals(totals());
  // The wrapped file line took rows 1 and 2 and the rule row 3, so the total starts on row 4 and
  // runs on into row 5.
  const std::string total = console().cells().rowText(4) + row(5);
  EXPECT_EQ(total, std::string(report::kTotal) + " 19331074091173969920" + " 757041128" + "         0");
  // A number with a blank before it keeps the layout as it was.
  EXPECT_EQ(report::numberColumn(Value::fixed(512)), "       512");
  // The sign counts towards the width: nine digits and a minus fill the ten characters, so a blank
  // goes in front here too.
  EXPECT_EQ(report::numberColumn(Value::num(-999999999)), " -999999999");
}

// Released is old minus new, 1024 - 1536 = -512, and the sum takes it with its sign.
TEST_F(Report, GrownFileShowsNegativeReleasedAndSubtractsIt) {
  SAYBASELEN("A.DBF", Value::fixed(1024), Value::fixed(1536));
  EXPECT_EQ(row(1).substr(60), "      -512");
  EXPECT_EQ(memvars().find("RELEASED")->num(), -512);
}

TEST_F(Report, LargeTotalTakesTwentyCharactersAndShiftsTheRest) {
  SAYBASELEN("BIG.FPT", Value::fixed(1410065408), Value::fixed(0));
  printTotals(totals());
  // 89 characters: the screen wraps the line onto the next row (the report
  // line too: its ten-digit old size keeps a blank before it).
  std::string total = console().cells().rowText(4) + row(5);
  EXPECT_EQ(total, std::string(report::kTotal) + "          1410065408" + "         0" + "          1410065408");
}

}  // namespace
}  // namespace quern
