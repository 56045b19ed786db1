// The routines of the system that can be called by name: the expression
// evaluator finds them here, and each library module registers its own through
// one registerXRoutines(RoutineTable&). The argument readers below serve every
// module, so a wrong kind meets the same argument error everywhere.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/script/operation_names.h"

namespace quern {

// Arguments come positionally; a routine may assign to an argument and, when the
// caller passed a variable by reference, the caller sees the new value.
using RoutineFn = std::function<Value(std::vector<Value>& args)>;

// One argument of a routine as its registration declares it: the name the
// wrapper reads it by and the way a caller writes it. "name" is required,
// "[name]" optional (it opens a bracket that the arguments after it share, so
// "a, [b], [c], d" is written "a[, b[, c, d]]"), "@name" passed by reference.
struct Parameter {
  Parameter(const char* declared);  // NOLINT(google-explicit-constructor): declarations are lists of literals
  // An argument written otherwise than by its name, e.g. its shape "{{text, row, col}, ...}".
  static Parameter as(const char* declared, std::string written);

  std::string name;
  std::string written;  // what the listing shows for it
  bool optional = false;
  bool byReference = false;
};

// The arguments as a caller writes them: "text, width[, lastWidth]".
std::string signature(const std::vector<Parameter>& parameters);

class RoutineArgs;
using RoutineBody = std::function<Value(RoutineArgs& args)>;

// What a person reads of a routine: its module, its arguments as a caller writes
// them ("text, width[, lastWidth]") and a few words of what it does.
struct RoutineDoc {
  std::string module;
  std::string arguments;
  std::string summary;
};

class RoutineTable {
 public:
  // The module that the routines added after this call belong to.
  void beginModule(std::string_view module);
  // Names are compared in upper case on their first ten characters; a name
  // already registered throws std::logic_error. The parameters are the one
  // declaration of the arguments: the body reads them by these names and the
  // listing writes them from it.
  // While the routine runs it is a frame of the call chain, its line the one
  // where it is registered.
  void add(std::string_view name, std::vector<Parameter> parameters, std::string_view summary, RoutineBody body,
           int line = __builtin_LINE());
  const RoutineFn* find(std::string_view name) const;
  // The name as registered, with its documentation, in module and then name order.
  struct Entry {
    std::string name;
    RoutineDoc doc;
  };
  std::vector<Entry> entries() const;

 private:
  struct Routine {
    std::string name;
    RoutineDoc doc;
    RoutineFn fn;
  };
  std::map<std::string, Routine> routines_;
  std::string module_;
};

// The argument at index i, or NIL when the caller passed fewer.
inline const Value& arg(const std::vector<Value>& args, size_t i) {
  static const Value nil;
  return i < args.size() ? args[i] : nil;
}

// The run-time argument error of an operation that met a value of the wrong kind:
// goes to the default error handling, which can only end the program.
[[noreturn]] void argumentError(std::string_view operation);
// A variable was read that does not exist: the default error handling, then the end.
[[noreturn]] void noVariable(std::string_view name);
// A list was read beyond its end (or before its start) by the operation.
[[noreturn]] void boundError(std::string_view operation);
// A routine asked for a text, list or window larger than the system gives
// (kMaxTextLength), or an allocation failed inside it.
[[noreturn]] void memoryError(std::string_view operation);
// Fails with memoryError when `bytes` is more than a routine may ask for.
void checkSize(uint64_t bytes, std::string_view operation);

// Runs a routine or code block of the system as a frame of the call chain,
// named `name`, at `line`: nested deeper than the limit (or near the end of
// the stack) it meets the default error handling instead of running, and an
// allocation that fails inside it meets it too.
Value runFramed(const char* name, int line, const RoutineFn& fn, std::vector<Value>& args);

// Element n (from 1) of a list value, as an array access reads it: the argument
// error when the value is no list, the bound error outside its elements.
const Value& element(const Value& list, long n);

// Calls a routine given as a value: a code block, or a text naming a routine of
// the table (letter case ignored). Anything else is the argument error of
// `operation`; a name nobody registered meets the default error handling.
Value callRoutine(const Value& routine, std::vector<Value> args, std::string_view operation, const RoutineTable& table);

// Readers that take argument i as one kind, or meet the argument error of the
// named operation (the operation that would first use the value).
const std::string& textArg(const std::vector<Value>& args, size_t i, std::string_view operation);
double numberArg(const std::vector<Value>& args, size_t i, std::string_view operation);
const ValueList& listArg(const std::vector<Value>& args, size_t i, std::string_view operation);
bool logicalArg(const std::vector<Value>& args, size_t i, std::string_view operation);
// A whole number as the system's routines take positions and widths: the
// number truncated toward zero and kept within +-10^15 (NaN is 0); a routine
// bounds it further by what it can use.
long wholeArg(const std::vector<Value>& args, size_t i, std::string_view operation);
// The same, or nothing when the argument is NIL (the routine's default applies).
std::optional<long> optionalWholeArg(const std::vector<Value>& args, size_t i, std::string_view operation);
std::optional<std::string> optionalTextArg(const std::vector<Value>& args, size_t i, std::string_view operation);
// A whole number for a screen position, a size, a key code or a handle, kept
// within +-100000 so that it fits an int and sums of positions cannot overflow.
int intArg(const std::vector<Value>& args, size_t i, std::string_view operation);
std::optional<int> optionalIntArg(const std::vector<Value>& args, size_t i, std::string_view operation);

// The arguments of one call as the routine's body reads them: by the names its
// registration declared. Reading a name that was not declared is the body's own
// mistake and throws std::logic_error; the kind readers meet the argument error
// of the named operation as the positional readers above do.
class RoutineArgs {
 public:
  RoutineArgs(std::string_view routine, const std::vector<Parameter>& parameters, std::vector<Value>& values)
      : routine_(routine), parameters_(parameters), values_(values) {}

  // The declared position of an argument, from 0.
  size_t index(std::string_view name) const;
  // The value passed, or NIL when the caller passed fewer.
  const Value& operator[](std::string_view name) const { return arg(values_, index(name)); }
  // Gives a by-reference argument its new value; a caller who passed a variable sees it.
  void set(std::string_view name, Value value);
  // Every value passed, in order, for a routine that hands them on.
  std::vector<Value>& values() { return values_; }

  const std::string& text(std::string_view name, std::string_view operation) const {
    return textArg(values_, index(name), operation);
  }
  double number(std::string_view name, std::string_view operation) const {
    return numberArg(values_, index(name), operation);
  }
  const ValueList& list(std::string_view name, std::string_view operation) const {
    return listArg(values_, index(name), operation);
  }
  bool logical(std::string_view name, std::string_view operation) const {
    return logicalArg(values_, index(name), operation);
  }
  long whole(std::string_view name, std::string_view operation) const {
    return wholeArg(values_, index(name), operation);
  }
  std::optional<long> optionalWhole(std::string_view name, std::string_view operation) const {
    return optionalWholeArg(values_, index(name), operation);
  }
  std::optional<std::string> optionalText(std::string_view name, std::string_view operation) const {
    return optionalTextArg(values_, index(name), operation);
  }
  int integer(std::string_view name, std::string_view operation) const {
    return intArg(values_, index(name), operation);
  }
  std::optional<int> optionalInteger(std::string_view name, std::string_view operation) const {
    return optionalIntArg(values_, index(name), operation);
  }

 private:
  std::string_view routine_;
  const std::vector<Parameter>& parameters_;
  std::vector<Value>& values_;
};

}  // namespace quern
