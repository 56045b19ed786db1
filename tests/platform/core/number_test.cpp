// The console form of numbers: field widths, signs, asterisks.
#include "platform/core/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/param_name.h"

namespace quern {
namespace {

struct FormatCase {
  Number n;
  std::string text;
};

class NumberFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormat, FieldWidthSignAndAsterisks) { EXPECT_EQ(formatNumber(GetParam().n), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormat,
    ::testing::Values(FormatCase{{0, 10}, "         0"},                    // fixed width constant
                      FormatCase{{1410065407, 0}, "1410065407"},            // the largest in 10
                      FormatCase{{1410065408, 0}, "          1410065408"},  // 20 from here
                      FormatCase{{-999999999, 0}, "-999999999"}, FormatCase{{-1000000000, 0}, "         -1000000000"},
                      FormatCase{{-512, 0}, "      -512"},
                      FormatCase{{12345678901.0, 10}, "**********"},              // does not fit its fixed width
                      FormatCase{{4294967296.0 * 3, 0}, "         12884901888"},  // past 32 bits, still whole
                      FormatCase{{1e21, 0}, "********************"}),
    [](const auto& p) { return test::numberName(p.param.n.value) + "_width_" + std::to_string(p.param.n.width); });

}  // namespace
}  // namespace quern

namespace quern {
namespace {

// Every number the evaluator can make reaches C++ integers through one door.
TEST(BoundedWhole, TruncatesTowardZeroAndStaysWithinItsRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    int64_t lo, hi, expected;
  } cases[] = {
      {-7.9, -100, 100, -7},
      {7.9, -100, 100, 7},
      {1e300, -100, 100, 100},
      {-inf, -100, 100, -100},
      {inf, 0, INT64_MAX, INT64_MAX},
      {-inf, INT64_MIN, 0, INT64_MIN},
      {std::nan(""), -5, 5, 0},
      {std::nan(""), 3, 5, 3},
      {2147483649.0, -1, 2147483647, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(boundedWhole(c.v, c.lo, c.hi), c.expected) << c.v;
}

}  // namespace
}  // namespace quern
