// Errors are values of one kind, handed to one default error handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quern {

struct Error {
  enum class Severity { Error, Warning };
  Severity severity = Severity::Error;
  std::string subsystem;    // "DBFQRN", "BASE", ...; empty shows "???"
  int subcode = 0;          // 0 shows "???"
  int dosCode = 0;          // DOS error code, 0 when none
  std::string description;  // CP866
  std::string operation;    // the file name or the operation, CP866
  bool canRetry = false;
  bool canDefault = false;
};

// The subsystem name of the table engine, which is also its driver name.
inline constexpr const char* kEngineSubsystem = "DBFQRN";

// Subcodes of the errors this system raises.
namespace subcode {
inline constexpr int kArgument = 1001;    // BASE: argument error of an operation
inline constexpr int kNoVariable = 1003;  // BASE: a variable read that does not exist
inline constexpr int kNoRoutine = 1004;   // BASE: a routine called by a name nobody registered
inline constexpr int kMemory = 1005;      // BASE: a routine asked for more memory than there is to give
inline constexpr int kNesting = 1006;     // BASE: routines and code blocks nested deeper than the limit
inline constexpr int kBound = 1132;       // BASE: a list read beyond its end
inline constexpr int kOpenTable = 1001;   // DBFQRN: the table file cannot be opened
inline constexpr int kOpenMemo = 1002;    // DBFQRN: the memo file cannot be opened
inline constexpr int kCreate = 1004;      // DBFQRN: a new file cannot be created
inline constexpr int kRead = 1010;        // DBFQRN: read error
inline constexpr int kWrite = 1011;       // DBFQRN: write error
inline constexpr int kCorruption = 1012;  // DBFQRN: damaged table or memo file
}  // namespace subcode

// What the default handling decided, for the operation that raised the error.
enum class Recovery { Retry, Default };

// Thrown to end the program with an exit code; main() catches it after the
// stack has unwound, so every file is closed on the way out.
struct ProgramExit {
  int code;
};

// The alert's first line: "Ошибка DBFQRN/1001  <description>: <operation>".
std::string errorHeadline(const Error& e);
// The whole alert text, lines separated by ';' as an alert box takes them.
std::string errorMessage(const Error& e);

// How the default handler asks the user. Quit ends the program.
enum class Choice { Quit, Retry, Default };
using ErrorAsker = std::function<Choice(const Error&)>;

// True when standard input is a terminal, so a person can be asked.
bool canAskUser();

// The default error handling of one program: how it asks, what it does before
// writing to the error output, and the routines of ours that are active (for
// the "Вызов из" lines). The program's runtime holds one.
class ErrorHandling {
 public:
  struct Frame {
    const char* name;
    int line;
    // Pushed by the routine table on entering a routine by name; the routine's
    // own ActiveRoutine of the same name then takes it over instead of adding
    // a second frame for the same call.
    bool open = false;
  };

  // Asks on the terminal's lines when standard input is a terminal, else takes the Quit path.
  ErrorHandling();
  ErrorHandling(const ErrorHandling&) = delete;
  ErrorHandling& operator=(const ErrorHandling&) = delete;

  // Chooses how errors are asked: the full alert box once a terminal backend is
  // installed; a question on the terminal; none at all (take the Quit path).
  void setAsker(ErrorAsker asker);
  // Called before anything of the error handling is written to the error output,
  // so that a program can first end the line it left open on standard output.
  void setBeforeOutput(std::function<void()> hook);

  // A quiet default for an in-use open that allows one, otherwise asks.
  // "Завершить" writes the message and the active routines to the error output
  // and throws ProgramExit{1}.
  Recovery handle(const Error& e);
  // An asker that questions the user on stdin/stderr (no screen of its own).
  Choice askOnTerminalLines(const Error& e);
  // Writes the "Завершить" report to the error output: the message, then one
  // "Вызов из NAME(LINE)" line per active routine, innermost first.
  void writeTermination(const Error& e);
  // One note of the program's own on the error output (a line, UTF-8): after
  // the program's name and ": ", on a line of its own (the hook before output
  // first ends a line left open on standard output, without changing its bytes).
  void writeNote(const std::string& line);

  // The routines of ours that are active, outermost first.
  std::vector<Frame>& callStack() { return frames_; }

 private:
  void prepareOutput();
  ErrorAsker asker_;
  std::function<void()> beforeOutput_;
  std::vector<Frame> frames_;
};

// The error handling in force: the one of the program's runtime. An error can
// arise in any routine's argument reader, so this one service is found rather
// than handed down; throws std::logic_error while no runtime holds one.
ErrorHandling& errorHandling();
// Puts an error handling in force for its own lifetime (the runtime's part).
class ErrorHandlingInForce {
 public:
  explicit ErrorHandlingInForce(ErrorHandling& handling);
  ~ErrorHandlingInForce();
  ErrorHandlingInForce(const ErrorHandlingInForce&) = delete;
  ErrorHandlingInForce& operator=(const ErrorHandlingInForce&) = delete;
};

// The default error handling in force (see ErrorHandling::handle), and its notes.
inline Recovery handleError(const Error& e) { return errorHandling().handle(e); }
inline void writeNote(const std::string& line) { errorHandling().writeNote(line); }

// Marks a routine as active for its lifetime on the call stack in force; `at`
// records the current line.
class ActiveRoutine {
 public:
  ActiveRoutine(const char* name, int line, bool open = false);
  ~ActiveRoutine() {
    if (owned_) stack_.pop_back();
  }
  ActiveRoutine(const ActiveRoutine&) = delete;
  ActiveRoutine& operator=(const ActiveRoutine&) = delete;
  void at(int line) { stack_[index_].line = line; }

 private:
  std::vector<ErrorHandling::Frame>& stack_;
  size_t index_;
  bool owned_ = true;
};

#define QUERN_ROUTINE(name) ::quern::ActiveRoutine activeRoutine_(name, __LINE__)
#define QUERN_LINE() activeRoutine_.at(__LINE__)

}  // namespace quern
