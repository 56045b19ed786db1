// Runs a program as a child process and collects what it says.
#pragma once

#include <string>
#include <vector>

namespace quern::test {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] is the path) with standard input from /dev/null, in
// `folder` when one is given.
Outcome run(const std::vector<std::string>& argv, const std::string& folder = "");
// quern-demo with the given arguments.
Outcome demo(const std::vector<std::string>& args);

}  // namespace quern::test
