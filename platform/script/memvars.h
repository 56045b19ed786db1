// Public and private variables: one public table and a stack of private frames.
// Names are upper case and count their first ten characters.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace quern {

class Memvars {
 public:
  Memvars();
  static std::string normalize(std::string_view name);

  void declarePublic(std::string_view name, Value initial);
  // Declares a private variable in the innermost frame. The variable stays at
  // its address until its frame ends, so a routine may keep the reference.
  Value& declarePrivate(std::string_view name, Value initial = Value());
  // The visible variable: the innermost private of that name, else the public one.
  Value* find(std::string_view name);
  // How many times find() has searched by name: what a routine's variables
  // cost, for the tests that keep the menus' cost down.
  size_t lookups() const { return lookups_; }
  // Assigns the visible variable, or creates a private one in the innermost frame.
  void assign(std::string_view name, Value v);
  // The visible variable; a name that names none is read in vain and meets the
  // default error handling.
  Value& visible(std::string_view name);
  void clear();

  // A private frame for the lifetime of one routine call.
  class Scope {
   public:
    explicit Scope(Memvars& vars);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Memvars& vars_;
  };

 private:
  std::map<std::string, Value> publics_;
  // A deque, so that opening a frame never moves the variables of the others.
  std::deque<std::map<std::string, Value>> frames_;  // frames_[0]: the program's own level
  size_t lookups_ = 0;
};

}  // namespace quern
