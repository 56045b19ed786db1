// Public and private variables: privates hide publics while their routine
// runs, assignments without a variable make a private, names count ten characters.
#include "platform/script/memvars.h"

#include <gtest/gtest.h>

namespace quern {
namespace {

TEST(Memvars, PrivatesHidePublicsUntilTheirRoutineReturns) {
  Memvars vars;
  vars.declarePublic("BASEDIR", Value("public"));
  {
    // Lives until the closing brace below; its end drops both privates made inside, the declared
    // BASEDIR and the NEWNAME made by assignment.
    Memvars::Scope routine(vars);
    vars.declarePrivate("basedir", Value("private"));
    ASSERT_NE(vars.find("BASEDIR"), nullptr);
    EXPECT_EQ(vars.find("BASEDIR")->text(), "private");
    // No NEWNAME exists yet, so the assignment has to create it, and it belongs to the routine in
    // force.
    vars.assign("NEWNAME", Value(true));
    ASSERT_NE(vars.find("newname"), nullptr);
    EXPECT_TRUE(vars.find("newname")->logical());
  }
  ASSERT_NE(vars.find("BASEDIR"), nullptr);
  EXPECT_EQ(vars.find("BASEDIR")->text(), "public");
  EXPECT_EQ(vars.find("NEWNAME"), nullptr) << "an assignment without a variable made a private one";
}

TEST(Memvars, NamesCountTheirFirstTenCharacters) {
  Memvars vars;
  vars.declarePublic("LONGNAME12345", Value("x"));
  // Both spellings cut to LONGNAME12 once case is ignored, so the differing tails 345 and XYZ play
  // no part.
  const Value* found = vars.find("longname12XYZ");
  ASSERT_NE(found, nullptr) << "the name is known by its first ten characters, in any case";
  // Compares addresses, not texts: both spellings must lead to one variable, not to equal copies.
  EXPECT_EQ(found, vars.find("LONGNAME12"));
  EXPECT_EQ(found->text(), "x");
  EXPECT_EQ(vars.find("LONGNAME1"), nullptr) << "nine characters name another variable";
  vars.assign("LONGNAME12_OTHER", Value("y"));
  EXPECT_EQ(vars.find("LONGNAME12345")->text(), "y") << "an assignment reaches the same variable";
}

}  // namespace
}  // namespace quern
