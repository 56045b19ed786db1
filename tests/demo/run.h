// Runs a program as a child process and collects what it says.
#pragma once

#include <string>
#include <vector>

namespace quern::test {

struct Outcome {
  int code = -1;  // the exit status, or 128 + the signal that ended the program
  std::string out;
  std::string err;
  double seconds = 0;      // from the start to the end of the program
  long maxResidentKb = 0;  // the most memory it held at once
};

// Runs `argv` (argv[0] is the path) with standard input from /dev/null, in
// `folder` when one is given; a program still running after `limitSeconds` is
// killed (and so ends by SIGKILL).
Outcome run(const std::vector<std::string>& argv, const std::string& folder = "", int limitSeconds = 60);
// quern-demo with the given arguments.
Outcome demo(const std::vector<std::string>& args);

}  // namespace quern::test
