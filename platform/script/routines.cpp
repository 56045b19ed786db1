/*
 * Registers routines under normalized names, runs them as frames of the call chain and reads their
 * arguments by kind. add() wraps a body in a function that enters runFramed and builds a
 * RoutineArgs over the values passed, so a call through find() or callRoutine() meets the same
 * nesting and memory checks. RoutineArgs turns a declared name into a position and hands it to the
 * positional readers. Run-time errors end in baseError, which does not return, while a wrong
 * declaration throws std::logic_error.
 */
#include "platform/script/routines.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/number.h"
#include "platform/core/text.h"
#include "platform/script/memvars.h"

namespace quern {

void RoutineTable::beginModule(std::string_view module) { module_ = std::string(module); }

// The brackets come off before the @, so an optional argument passed by reference is declared
// "[@name]".
Parameter::Parameter(const char* declared) {
  std::string_view d(declared);
  if (d.starts_with('[') && d.ends_with(']')) {
    optional = true;
    d = d.substr(1, d.size() - 2);
  }
  if (d.starts_with('@')) {
    byReference = true;
    d.remove_prefix(1);
  }
  name = std::string(d);
  written = name;
}

Parameter Parameter::as(const char* declared, std::string writtenAs) {
  Parameter p(declared);
  p.written = std::move(writtenAs);
  return p;
}

std::string signature(const std::vector<Parameter>& parameters) {
  std::string out;
  size_t open = 0;
  for (const Parameter& p : parameters) {
    // The brackets opened here close together at the end: "a, [b], c" gives "a[, b, c]", and a
    // leading "[a]" opens without a comma.
    if (p.optional) {
      out += out.empty() ? "[" : "[, ";
      ++open;
    } else if (!out.empty()) {
      out += ", ";
    }
    if (p.byReference) out += '@';
    out += p.written;
  }
  return out + std::string(open, ']');
}

void RoutineTable::add(std::string_view name, std::vector<Parameter> parameters, std::string_view summary,
                       RoutineBody body, int line) {
  // index() stops at the first match, so a second argument of the same name could not be read.
  for (size_t i = 0; i < parameters.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (parameters[i].name == parameters[j].name)
        throw std::logic_error("routine " + std::string(name) + " declares " + parameters[i].name + " twice");
  RoutineDoc doc{module_, signature(parameters), std::string(summary)};
  // Shared because a std::function may be copied: the copies use one list, and it outlives each
  // RoutineArgs that refers to it. The signature is taken first, since this moves the parameters
  // away.
  auto declared = std::make_shared<const std::vector<Parameter>>(std::move(parameters));
  // The call chain is kept here, the one place every call by name passes.
  RoutineFn fn = [routine = std::string(name), declared, body = std::move(body), line](std::vector<Value>& values) {
    return runFramed(
        routine.c_str(), line,
        [&](std::vector<Value>& framed) {
          RoutineArgs args(routine, *declared, framed);
          return body(args);
        },
        values);
  };
  // doc is moved from even when the name is taken, so the message below takes the new module from
  // module_.
  auto [it, added] =
      routines_.try_emplace(Memvars::normalize(name), Routine{std::string(name), std::move(doc), std::move(fn)});
  // Two modules offering one name (or two names alike in their first ten
  // characters) would leave one of them unreachable without a word.
  if (!added)
    throw std::logic_error("routine " + std::string(name) + " of " + module_ + " is already registered by " +
                           it->second.doc.module + " as " + it->second.name);
}

const RoutineFn* RoutineTable::find(std::string_view name) const {
  // Adding to a std::map does not move its other entries, so the pointer stays good while the
  // table lives.
  auto it = routines_.find(Memvars::normalize(name));
  return it == routines_.end() ? nullptr : &it->second.fn;
}

std::vector<RoutineTable::Entry> RoutineTable::entries() const {
  std::vector<Entry> out;
  out.reserve(routines_.size());
  for (const auto& [key, r] : routines_) out.push_back(Entry{r.name, r.doc});
  // The map yields its keys in order, and a stable sort keeps that order within each module.
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.doc.module < b.doc.module; });
  return out;
}

namespace {

// An error of the run-time system: only the end is offered after it.
[[noreturn]] void baseError(int code, const char* descriptionUtf8, std::string operation) {
  Error e;
  e.subsystem = "BASE";
  e.subcode = code;
  e.description = cp(descriptionUtf8);
  e.operation = std::move(operation);
  handleError(e);
  // Reached when handleError returns: callers go on to use the value they tested, so control must
  // not come back to them.
  throw ProgramExit{1};
}

}  // namespace

void argumentError(std::string_view operation) {
  baseError(subcode::kArgument, "Ошибка аргумента", std::string(operation));
}

void noVariable(std::string_view name) {
  baseError(subcode::kNoVariable, "Переменная не существует", Memvars::normalize(name));
}

void boundError(std::string_view operation) {
  baseError(subcode::kBound, "Выход за границы массива", std::string(operation));
}

void memoryError(std::string_view operation) {
  baseError(subcode::kMemory, "Не хватает памяти", std::string(operation));
}

void checkSize(uint64_t bytes, std::string_view operation) {
  if (bytes > kMaxTextLength) memoryError(operation);
}

namespace {

// Deep enough for any menu of menus a person can follow, low enough that the
// stack of the largest build (the sanitizers') holds it.
constexpr size_t kMaxNesting = 400;
// What the error handling itself needs below the deepest frame allowed.
constexpr uintptr_t kStackReserve = 512 * 1024;

// The lowest address the stack of this thread may reach, 0 when unknown.
uintptr_t stackFloor() {
  static const uintptr_t floor = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t{0};
    void* low = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    return known ? reinterpret_cast<uintptr_t>(low) : uintptr_t{0};
  }();
  return floor;
}

bool nearStackEnd() {
  const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const uintptr_t floor = stackFloor();
  // The stack grows downward, so the difference is the room left: 300 KB is under the reserve and
  // counts as near the end. An unknown floor switches this test off and leaves kMaxNesting as the
  // only limit.
  return floor != 0 && here > floor && here - floor < kStackReserve;
}

}  // namespace

Value runFramed(const char* name, int line, const RoutineFn& fn, std::vector<Value>& args) {
  // Tested before the frame is entered: with 399 entries on the chain the call still runs, with
  // 400 it is refused.
  if (errorHandling().callStack().size() >= kMaxNesting || nearStackEnd())
    baseError(subcode::kNesting, "Слишком глубокая вложенность вызовов", name);
  // Declared outside the try, so the frame still exists while a handler below reports the failure.
  ActiveRoutine frame(name, line, true);
  try {
    return fn(args);
  } catch (const std::bad_alloc&) {
    memoryError(name);
  } catch (const std::length_error&) {
    // A string or vector asked to grow past its maximum size throws std::length_error. Its base,
    // std::logic_error, is not caught, so a body's undeclared name passes through.
    memoryError(name);
  }
}

const Value& element(const Value& list, long n) {
  if (!list.isList()) argumentError(op::kIndex);
  const ValueList& items = *list.list();
  // A list of three takes n from 1 to 3, and n = 3 reads items[2]; 0 and 4 are bound errors.
  if (n < 1 || static_cast<size_t>(n) > items.size()) boundError(op::kIndex);
  return items[static_cast<size_t>(n - 1)];
}

Value callRoutine(const Value& routine, std::vector<Value> args, std::string_view operation,
                  const RoutineTable& table) {
  if (routine.isBlock()) return routine.call(std::move(args));
  if (!routine.isText()) argumentError(operation);
  const RoutineFn* fn = table.find(routine.text());
  if (fn == nullptr) baseError(subcode::kNoRoutine, "Процедура не определена", Memvars::normalize(routine.text()));
  // args is this function's own vector, so what the routine assigns to an argument does not reach
  // the caller's.
  return (*fn)(args);
}

const std::string& textArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  // An argument not passed arrives as NIL and fails the test below like another wrong kind.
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
  constexpr int64_t kLimit = 1'000'000'000'000'000;
  // The limit lies below 2^53, so whole numbers within it are exact in a double. 2.9 gives 2 and
  // 1e20 gives 10^15.
  return static_cast<long>(boundedWhole(numberArg(args, i, operation), -kLimit, kLimit));
}

std::optional<long> optionalWholeArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  // NIL and an argument left out are alike here; another wrong kind still meets the argument
  // error.
  if (arg(args, i).isNil()) return std::nullopt;
  return wholeArg(args, i, operation);
}

int intArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  return static_cast<int>(boundedWhole(numberArg(args, i, operation), -100000, 100000));
}

std::optional<int> optionalIntArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  if (arg(args, i).isNil()) return std::nullopt;
  return intArg(args, i, operation);
}

std::optional<std::string> optionalTextArg(const std::vector<Value>& args, size_t i, std::string_view operation) {
  if (arg(args, i).isNil()) return std::nullopt;
  return textArg(args, i, operation);
}

size_t RoutineArgs::index(std::string_view name) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return i;
  throw std::logic_error("routine " + std::string(routine_) + " reads the argument " + std::string(name) +
                         " that it does not declare");
}

void RoutineArgs::set(std::string_view name, Value value) {
  const size_t i = index(name);
  // With three arguments declared and two passed, setting the third does nothing: values_ is not
  // grown.
  if (i < values_.size()) values_[i] = std::move(value);
}

}  // namespace quern
