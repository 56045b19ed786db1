/*
 * Keeps routines in a map under their normalised names, so that add and find agree on spelling,
 * and raises the argument error.
 */
#include "platform/routines.h"

#include "platform/cp866.h"
#include "platform/errors.h"
#include "platform/memvars.h"

namespace quern {

// A second routine under the same normalised name replaces the first.
void RoutineTable::add(std::string_view name, RoutineFn fn) { routines_[Memvars::normalize(name)] = std::move(fn); }

const RoutineFn* RoutineTable::find(std::string_view name) const {
  auto it = routines_.find(Memvars::normalize(name));
  // Map nodes do not move, so the pointer survives later additions.
  return it == routines_.end() ? nullptr : &it->second;
}

std::vector<std::string> RoutineTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, fn] : routines_) out.push_back(name);
  return out;
}

RoutineTable& routineTable() {
  // Made on the first call, so it is ready even during static initialisation.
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

}  // namespace quern
