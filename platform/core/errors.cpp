/*
 * Reports errors, asks the user what to do and keeps the stack of active routines. One
 * ErrorHandling at a time is in force, found through a global pointer that ErrorHandlingInForce
 * sets and clears. ActiveRoutine objects push and pop its frames, and handle passes an error to
 * the asker, then either returns a recovery or writes the report and throws ProgramExit.
 */
#include "platform/core/errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "platform/core/cp866.h"
#include "platform/core/text.h"

namespace quern {
namespace {
// Not owned: the handling must outlive the ErrorHandlingInForce that set it.
ErrorHandling* inForce = nullptr;
}  // namespace

ErrorHandling& errorHandling() {
  if (inForce == nullptr)
    throw std::logic_error("no error handling in force: the program or test makes a Runtime first");
  return *inForce;
}

ErrorHandlingInForce::ErrorHandlingInForce(ErrorHandling& handling) {
  // Throwing from the constructor means the destructor does not run, so the handling already in
  // force stays there.
  if (inForce != nullptr) throw std::logic_error("an error handling is already in force");
  inForce = &handling;
}
ErrorHandlingInForce::~ErrorHandlingInForce() { inForce = nullptr; }

// The default asker captures this, so the object must stay at its address; copying is deleted in
// the class.
ErrorHandling::ErrorHandling()
    : asker_([this](const Error& e) { return canAskUser() ? askOnTerminalLines(e) : Choice::Quit; }) {}

void ErrorHandling::setAsker(ErrorAsker asker) { asker_ = std::move(asker); }
void ErrorHandling::setBeforeOutput(std::function<void()> hook) { beforeOutput_ = std::move(hook); }

void ErrorHandling::prepareOutput() {
  if (beforeOutput_) beforeOutput_();
}

void ErrorHandling::writeNote(const std::string& line) {
  prepareOutput();
  // One line: a control character (a NUL in a name, say) shows as '?'.
  std::string shown = line;
  // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative and turn
  // into '?'.
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, shown.c_str());
  std::fflush(stderr);
}

// The frame keeps the name pointer, not a copy, so the name must outlive the routine.
ActiveRoutine::ActiveRoutine(const char* name, int line, bool open) : stack_(errorHandling().callStack()) {
  if (!open && !stack_.empty() && stack_.back().open && std::strcmp(stack_.back().name, name) == 0) {
    // Clearing the mark lets a recursive call of the same name push a frame of its own. The object
    // that pushed this one still pops it, hence owned_ is false.
    stack_.back().open = false;
    stack_.back().line = line;
    owned_ = false;
  } else {
    stack_.push_back({name, line, open});
  }
  // An index, because deeper calls may reallocate the vector. Objects must end in reverse order of
  // creation, since the destructor pops the last frame.
  index_ = stack_.size() - 1;
}

std::string errorHeadline(const Error& e) {
  std::string s = e.severity == Error::Severity::Warning ? cp("Предупреждение ") : cp("Ошибка ");
  s += e.subsystem.empty() ? "???" : e.subsystem;
  s += "/";
  s += e.subcode == 0 ? "???" : std::to_string(e.subcode);
  s += "  ";
  s += e.description;
  if (!e.operation.empty()) s += ": " + e.operation;
  return s;
}

std::string errorMessage(const Error& e) {
  std::string s = errorHeadline(e);
  if (e.dosCode != 0) s += cp(";(Код DOS-ошибки: ") + std::to_string(e.dosCode) + ")";
  return s;
}

bool canAskUser() { return ::isatty(STDIN_FILENO) == 1; }

Choice ErrorHandling::askOnTerminalLines(const Error& e) {
  prepareOutput();
  std::string message = escapeControls(errorMessage(e));
  // Done after escapeControls, so that the line breaks added here are not among the characters it
  // is given.
  for (auto& c : message)
    if (c == ';') c = '\n';
  std::cerr << "\n" << toUtf8(message) << "\n";
  std::string prompt = toUtf8(cp("1 - Завершить"));
  if (e.canRetry) prompt += toUtf8(cp(", 2 - Повторить"));
  if (e.canDefault) prompt += toUtf8(cp(", 3 - Пропустить"));
  for (;;) {
    std::cerr << prompt << ": " << std::flush;
    std::string answer;
    // End of input counts as Quit; otherwise the loop would repeat the prompt forever. An answer
    // that was not offered just asks again.
    if (!std::getline(std::cin, answer)) return Choice::Quit;
    if (answer == "1") return Choice::Quit;
    if (answer == "2" && e.canRetry) return Choice::Retry;
    if (answer == "3" && e.canDefault) return Choice::Default;
  }
}

void ErrorHandling::writeTermination(const Error& e) {
  prepareOutput();
  std::string message = escapeControls(errorMessage(e));
  for (auto& c : message)
    if (c == ';') c = '\n';
  std::cerr << toUtf8(message) << "\n";
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
    std::cerr << toUtf8(cp("Вызов из ")) << it->name << "(" << it->line << ")\n";
  std::cerr.flush();
}

Recovery ErrorHandling::handle(const Error& e) {
  // Returns before the asker is called, so nothing is shown or written.
  if (e.dosCode == 32 && e.canDefault) return Recovery::Default;
  // A choice the error does not allow is asked again, so an asker must in the end return an
  // allowed one or Quit. With neither flag set, Quit is the only way out.
  for (;;) {
    switch (asker_(e)) {
      case Choice::Retry:
        if (e.canRetry) return Recovery::Retry;
        break;
      case Choice::Default:
        if (e.canDefault) return Recovery::Default;
        break;
      // The report comes before the throw because unwinding pops the frames it lists.
      case Choice::Quit: writeTermination(e); throw ProgramExit{1};
    }
  }
}

}  // namespace quern
