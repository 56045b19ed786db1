// The calls of tests/demo/hostile_calls.tsv through quern-demo: each ends with
// its value or the default error handling's message and its exit code, never
// a signal or an abort, within 2 seconds and 256 MB.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "run.h"

namespace quern::test {
namespace {

// One row of the table, its fields in the order of its tab-separated columns. Here `value` has two
// meanings: with code 0 it is the printed result, otherwise the first line of the error output.
struct HostileCall {
  std::string name, keys, expression, value;
  int code = 0;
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
    std::getline(fields, c.value, '\t');
    std::string code;
    // A row without a fifth column keeps code 0, so a call that should succeed can leave it out.
    if (std::getline(fields, code)) c.code = std::stoi(code);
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
  // The path goes in last, at the front, because run() executes argv[0].
  args.insert(args.begin(), QUERN_DEMO);
  // The limit of 10 seconds lies above the 2 checked below, so a slow call can still finish and
  // show its real code; a hung one is killed and gives 137.
  const Outcome r = run(args, "", 10);
  EXPECT_EQ(r.code, c.code) << r.err.substr(0, 400);
  if (c.code != 0) {
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.value);
  } else if (c.value.ends_with("...")) {
    // An expected "abc..." asks for output that starts with "abc" and ends with the mark; what
    // lies between is not compared.
    EXPECT_TRUE(r.out.starts_with(c.value.substr(0, c.value.size() - 3))) << r.out.substr(0, 200);
    EXPECT_TRUE(r.out.ends_with("...\n")) << "cut with the mark";
  } else {
    EXPECT_EQ(r.out, c.value + "\n");
  }
  EXPECT_LT(r.seconds, 2.0);
  EXPECT_LT(r.maxResidentKb, 256 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileCalls, testing::ValuesIn(hostileCalls()),
                         [](const testing::TestParamInfo<HostileCall>& i) { return i.param.name; });

// A table that cannot be opened reads as an empty list, which this count turns into a failure.
TEST(HostileCallsTable, IsReadWhole) { EXPECT_GE(hostileCalls().size(), 29u); }

}  // namespace
}  // namespace quern::test
