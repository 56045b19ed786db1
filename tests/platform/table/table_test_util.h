// Helpers shared by the table engine's tests.
#pragma once

#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/settings.h"
#include "platform/table/tables.h"
#include "tests/support/dbf_files.h"

namespace quern::test {

// Records every error that reaches the asker and answers as told.
class ErrorLog {
 public:
  explicit ErrorLog(Choice answer = Choice::Default) : answer_(answer) {
    errorHandling().setAsker([this](const Error& e) {
      errors.push_back(e);
      return answers.empty() ? answer_ : next();
    });
  }
  ~ErrorLog() {
    errorHandling().setAsker([](const Error&) { return Choice::Quit; });
  }
  std::vector<Error> errors;
  std::vector<Choice> answers;  // taken first, in order

 private:
  Choice next() {
    Choice c = answers.front();
    answers.erase(answers.begin());
    return c;
  }
  Choice answer_;
};

// Keeps the engine's warning lines.
struct WarningLog final : WarningSink {
  std::vector<std::string> lines;
  void warn(const std::string& line) override { lines.push_back(line); }
};

inline OpenRequest openRequest(const std::string& name, bool shared = false) {
  OpenRequest r;
  r.name = name;
  r.shared = shared;
  return r;
}

// A small table with every kind of memo reference the engine meets.
inline TableDef memoTable(int refWidth = 10, uint16_t blockSize = 64) {
  TableDef s;
  s.version = refWidth == 4 ? 0x30 : 0xF5;
  s.blockSize = blockSize;
  s.garbageBetween = true;
  s.fields = {{"NAME", 'C', 12}, {"NOTES", 'M', refWidth}, {"QTY", 'N', 5}};
  s.records = {
      {{std::string("first"), Memo{1, "memo one"}, std::string("    1")}},
      {{std::string("second"), std::string(), std::string("    2")}, '*'},
      {{std::string("third"), Memo{1, std::string(300, 'x')}, std::string("    3")}},
      {{std::string("fourth"), Memo{1, "deleted's memo"}, std::string("    4")}, '*'},
      {{std::string("fifth"), Memo{1, ""}, std::string("    5")}},
  };
  return s;
}

}  // namespace quern::test
