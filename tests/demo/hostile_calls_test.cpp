// The calls of tests/demo/hostile_calls.tsv through quern-demo: each ends with
// its value and exit code 0, never a signal, an abort or the error handling.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "run.h"

namespace quern::test {
namespace {

struct HostileCall {
  std::string name, keys, expression, value;
};

std::vector<HostileCall> hostileCalls() {
  std::vector<HostileCall> calls;
  std::ifstream in(QUERN_HOSTILE_CALLS);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    HostileCall c;
    std::getline(fields, c.name, '\t');
    std::getline(fields, c.keys, '\t');
    std::getline(fields, c.expression, '\t');
    std::getline(fields, c.value);
    calls.push_back(c);
  }
  return calls;
}

class HostileCalls : public testing::TestWithParam<HostileCall> {};

TEST_P(HostileCalls, EndWithTheirValue) {
  const HostileCall& c = GetParam();
  std::vector<std::string> args{"--headless"};
  if (c.keys != "-") args.insert(args.end(), {"--keys", c.keys});
  args.push_back(c.expression);
  const Outcome r = demo(args);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, c.value + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, HostileCalls, testing::ValuesIn(hostileCalls()),
                         [](const testing::TestParamInfo<HostileCall>& i) { return i.param.name; });

TEST(HostileCallsTable, IsReadWhole) { EXPECT_GE(hostileCalls().size(), 14u); }

}  // namespace
}  // namespace quern::test
