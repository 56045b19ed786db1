// The routines of the system that can be called by name: the expression
// evaluator finds them here, and each library module registers its own.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace quern {

// Arguments come positionally; a routine may assign to an argument and, when the
// caller passed a variable by reference, the caller sees the new value.
using RoutineFn = std::function<Value(std::vector<Value>& args)>;

class RoutineTable {
 public:
  // Names are compared in upper case on their first ten characters.
  void add(std::string_view name, RoutineFn fn);
  const RoutineFn* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, RoutineFn> routines_;
};

RoutineTable& routineTable();

// The argument at index i, or NIL when the caller passed fewer.
inline const Value& arg(const std::vector<Value>& args, size_t i) {
  static const Value nil;
  return i < args.size() ? args[i] : nil;
}

// The run-time argument error of an operation that met a value of the wrong kind:
// goes to the default error handling, which can only end the program.
[[noreturn]] void argumentError(std::string_view operation);

}  // namespace quern
