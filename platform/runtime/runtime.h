// The one owner of a program's state: its files, tables, screen, keys, speaker,
// settings, variables, routines and error handling. A program's main makes one
// and each test makes its own; while it lives it is the current runtime, and
// the accessors below are its services. Nothing here is made before a runtime
// exists, and none of its services can be replaced while it lives.
#pragma once

#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/core/errors.h"
#include "platform/core/settings.h"
#include "platform/host/env.h"
#include "platform/host/files.h"
#include "platform/script/memvars.h"
#include "platform/script/routines.h"
#include "platform/table/tables.h"
#include "platform/ui/entry_services.h"

namespace quern {

class PlanEnv;

class Runtime {
 public:
  // The program's files and tables are read and written through `env`.
  explicit Runtime(Env& env = hostEnv());
  // A dry run: everything is read through `plan` and nothing is written; the
  // tables plan their rewrites there.
  explicit Runtime(PlanEnv& plan);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime that exists; std::logic_error when none does.
  static Runtime& current();

  Env& env() { return env_; }
  DosFiles& files() { return files_; }
  Tables& tables() { return tables_; }
  Console& console() { return console_; }
  Keyboard& keyboard() { return keyboard_; }
  Speaker& speaker() { return speaker_; }
  Settings& settings() { return settings_; }
  Memvars& memvars() { return memvars_; }
  RoutineTable& routines() { return routines_; }
  ErrorHandling& errors() { return errors_; }
  // The console, keyboard, speaker and settings, as an entry takes them.
  EntryServices entry() { return {console_, keyboard_, speaker_, settings_}; }

  // A library module's own state, one object of type T per runtime, made
  // (value-initialised) on first use and gone with the runtime. The runtime
  // knows nothing of the module: the type is the key.
  template <class T>
  T& state() {
    std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  Runtime(Env& env, PlanEnv* plan);

  // Marks this runtime as the current one from before its services are made
  // until after they are gone.
  struct Current {
    explicit Current(Runtime* runtime);
    ~Current();
  };
  Current current_;
  Env& env_;
  Settings settings_;
  ErrorHandling errors_;
  ErrorHandlingInForce errorsInForce_;
  Memvars memvars_;
  RoutineTable routines_;
  Console console_{settings_};
  Keyboard keyboard_;
  Speaker speaker_;
  DosFiles files_;
  Tables tables_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// The current runtime's services, for the library and the programs. The
// platform's own targets below the runtime take theirs by reference instead.
inline DosFiles& files() { return Runtime::current().files(); }
inline Tables& tables() { return Runtime::current().tables(); }
inline Console& console() { return Runtime::current().console(); }
inline Keyboard& keyboard() { return Runtime::current().keyboard(); }
inline Speaker& speaker() { return Runtime::current().speaker(); }
inline Settings& settings() { return Runtime::current().settings(); }
inline Memvars& memvars() { return Runtime::current().memvars(); }
inline RoutineTable& routineTable() { return Runtime::current().routines(); }
inline EntryServices entryServices() { return Runtime::current().entry(); }
// The visible variable of that name; a name that names none is read in vain
// and meets the default error handling.
inline Value& visibleVariable(std::string_view name) { return memvars().visible(name); }

}  // namespace quern
