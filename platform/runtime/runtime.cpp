#include "platform/runtime/runtime.h"

#include <stdexcept>

#include "platform/host/plan_env.h"

namespace quern {
namespace {
Runtime* currentRuntime = nullptr;

// Tables are not moved, so the kind of work areas is chosen where they are made.
Tables makeTables(Env& env, PlanEnv* plan, const Settings& settings) {
  if (plan != nullptr) return Tables(*plan, settings);
  return Tables(env, settings);
}
}  // namespace

Runtime::Current::Current(Runtime* runtime) {
  // Two at once would share nothing yet answer to the same accessors.
  if (currentRuntime != nullptr) throw std::logic_error("a Runtime exists already: one program, one runtime");
  currentRuntime = runtime;
}
Runtime::Current::~Current() { currentRuntime = nullptr; }

Runtime& Runtime::current() {
  if (currentRuntime == nullptr)
    throw std::logic_error(
        "no Runtime: the program's main (or the test's fixture) makes one before any service is used");
  return *currentRuntime;
}

Runtime::Runtime(Env& env) : Runtime(env, nullptr) {}
Runtime::Runtime(PlanEnv& plan) : Runtime(plan, &plan) {}

Runtime::Runtime(Env& env, PlanEnv* plan)
    : current_(this), env_(env), errorsInForce_(errors_), files_(env), tables_(makeTables(env, plan, settings_)) {}

Runtime::~Runtime() = default;

}  // namespace quern
