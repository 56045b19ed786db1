#include "platform/core/errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/core/cp866.h"
#include "platform/core/text.h"

namespace quern {
namespace {

ErrorAsker& currentAsker() {
  static ErrorAsker asker = [](const Error& e) { return canAskUser() ? askOnTerminalLines(e) : Choice::Quit; };
  return asker;
}

std::function<void()>& beforeErrorOutput() {
  static std::function<void()> hook;
  return hook;
}

void prepareErrorOutput() {
  if (beforeErrorOutput()) beforeErrorOutput()();
}

}  // namespace

void setBeforeErrorOutput(std::function<void()> hook) { beforeErrorOutput() = std::move(hook); }

void writeNote(const std::string& line) {
  prepareErrorOutput();
  // One line: a control character (a NUL in a name, say) shows as '?'.
  std::string shown = line;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, shown.c_str());
  std::fflush(stderr);
}

std::vector<CallStack::Frame>& CallStack::frames() {
  static std::vector<Frame> stack;
  return stack;
}

ActiveRoutine::ActiveRoutine(const char* name, int line, bool open) {
  auto& frames = CallStack::frames();
  if (!open && !frames.empty() && frames.back().open && std::strcmp(frames.back().name, name) == 0) {
    frames.back().open = false;
    frames.back().line = line;
    owned_ = false;
  } else {
    frames.push_back({name, line, open});
  }
  index_ = frames.size() - 1;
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

void setErrorAsker(ErrorAsker asker) { currentAsker() = std::move(asker); }

bool canAskUser() { return ::isatty(STDIN_FILENO) == 1; }

Choice askOnTerminalLines(const Error& e) {
  prepareErrorOutput();
  std::string message = escapeControls(errorMessage(e));
  for (auto& c : message)
    if (c == ';') c = '\n';
  std::cerr << "\n" << toUtf8(message) << "\n";
  std::string prompt = toUtf8(cp("1 - Завершить"));
  if (e.canRetry) prompt += toUtf8(cp(", 2 - Повторить"));
  if (e.canDefault) prompt += toUtf8(cp(", 3 - Пропустить"));
  for (;;) {
    std::cerr << prompt << ": " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return Choice::Quit;
    if (answer == "1") return Choice::Quit;
    if (answer == "2" && e.canRetry) return Choice::Retry;
    if (answer == "3" && e.canDefault) return Choice::Default;
  }
}

void writeTermination(const Error& e) {
  prepareErrorOutput();
  std::string message = escapeControls(errorMessage(e));
  for (auto& c : message)
    if (c == ';') c = '\n';
  std::cerr << toUtf8(message) << "\n";
  const auto& frames = CallStack::frames();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    std::cerr << toUtf8(cp("Вызов из ")) << it->name << "(" << it->line << ")\n";
  std::cerr.flush();
}

Recovery handleError(const Error& e) {
  if (e.dosCode == 32 && e.canDefault) return Recovery::Default;
  for (;;) {
    switch (currentAsker()(e)) {
      case Choice::Retry:
        if (e.canRetry) return Recovery::Retry;
        break;
      case Choice::Default:
        if (e.canDefault) return Recovery::Default;
        break;
      case Choice::Quit:
        writeTermination(e);
        throw ProgramExit{1};
    }
  }
}

}  // namespace quern
