#include "platform/script/routines.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/script/memvars.h"

namespace quern {

void RoutineTable::beginModule(std::string_view module) { module_ = std::string(module); }

void RoutineTable::add(std::string_view name, std::string_view arguments, std::string_view summary, RoutineFn fn) {
  auto [it, added] = routines_.try_emplace(
      Memvars::normalize(name),
      Routine{std::string(name), RoutineDoc{module_, std::string(arguments), std::string(summary)}, std::move(fn)});
  // Two modules offering one name (or two names alike in their first ten
  // characters) would leave one of them unreachable without a word.
  if (!added)
    throw std::logic_error("routine " + std::string(name) + " of " + module_ + " is already registered by " +
                           it->second.doc.module + " as " + it->second.name);
}

const RoutineFn* RoutineTable::find(std::string_view name) const {
  auto it = routines_.find(Memvars::normalize(name));
  return it == routines_.end() ? nullptr : &it->second.fn;
}

std::vector<RoutineTable::Entry> RoutineTable::entries() const {
  std::vector<Entry> out;
  out.reserve(routines_.size());
  for (const auto& [key, r] : routines_) out.push_back(Entry{r.name, r.doc});
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.doc.module < b.doc.module; });
  return out;
}

RoutineTable& routineTable() {
  static RoutineTable table;
  return table;
}

void argumentError(std::string_view operation) {
  Error e;
  e.subsystem = "BASE";
  e.subcode = subcode::kArgument;
  e.description = cp("Ошибка аргумента");
  e.operation = std::string(operation);
  handleError(e);
  throw ProgramExit{1};  // no choice but the end is offered
}

Value callRoutine(const Value& routine, std::vector<Value> args, std::string_view operation, const RoutineTable& table) {
  if (routine.isBlock()) return routine.call(std::move(args));
  if (!routine.isText()) argumentError(operation);
  const RoutineFn* fn = table.find(routine.text());
  if (fn == nullptr) {
    Error e;
    e.subsystem = "BASE";
    e.subcode = subcode::kNoRoutine;
    e.description = cp("Процедура не определена");
    e.operation = Memvars::normalize(routine.text());
    handleError(e);
    throw ProgramExit{1};
  }
  return (*fn)(args);
}

void noVariable(std::string_view name) {
  Error e;
  e.subsystem = "BASE";
  e.subcode = subcode::kNoVariable;
  e.description = cp("Переменная не существует");
  e.operation = std::string(name);
  handleError(e);
  throw ProgramExit{1};  // nothing but the end can follow
}

const std::string& textArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  const Value& v = arg(args, i);
  if (!v.isText()) argumentError(operation);
  return v.text();
}

double numberArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  const Value& v = arg(args, i);
  if (!v.isNumber()) argumentError(operation);
  return v.num();
}

const ValueList& listArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  const Value& v = arg(args, i);
  if (!v.isList()) argumentError(operation);
  return *v.list();
}

bool logicalArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  const Value& v = arg(args, i);
  if (!v.isLogical()) argumentError(operation);
  return v.logical();
}

long wholeArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  double v = numberArg(args, i, operation);
  if (std::isnan(v)) return 0;
  return static_cast<long>(std::trunc(std::clamp(v, -1e15, 1e15)));
}

std::optional<long> optionalWholeArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  if (arg(args, i).isNil()) return std::nullopt;
  return wholeArg(args, i, operation);
}

std::optional<std::string> optionalTextArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  if (arg(args, i).isNil()) return std::nullopt;
  return textArg(args, i, operation);
}

}  // namespace quern
