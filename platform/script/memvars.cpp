/*
 * Keeps named values in a stack of private frames over one public table, keyed by the normalized
 * name. find() searches from the newest frame down and then the publics, so a private hides older
 * variables of its name. A Scope adds a frame and removes the last one, so scopes must nest.
 */
#include "platform/script/memvars.h"

#include "platform/core/text.h"
#include "platform/script/routines.h"

namespace quern {

Memvars::Memvars() : frames_(1) {}

std::string Memvars::normalize(std::string_view name) { return upper(left(allTrim(name), 10)); }

void Memvars::declarePublic(std::string_view name, Value initial) { publics_[normalize(name)] = std::move(initial); }

Value& Memvars::declarePrivate(std::string_view name, Value initial) {
  Value& slot = frames_.back()[normalize(name)];
  slot = std::move(initial);
  return slot;
}

Value* Memvars::find(std::string_view name) {
  ++lookups_;
  std::string key = normalize(name);
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
    auto found = it->find(key);
    if (found != it->end()) return &found->second;
  }
  auto found = publics_.find(key);
  return found == publics_.end() ? nullptr : &found->second;
}

void Memvars::assign(std::string_view name, Value v) {
  if (Value* slot = find(name)) {
    *slot = std::move(v);
  } else {
    // Creates a private here, where the script's := creates a public.
    declarePrivate(name, std::move(v));
  }
}

void Memvars::clear() {
  publics_.clear();
  // One empty frame must remain, because declarePrivate() writes to the last.
  frames_.assign(1, {});
}

Memvars::Scope::Scope(Memvars& vars) : vars_(vars) { vars_.frames_.emplace_back(); }
Memvars::Scope::~Scope() { vars_.frames_.pop_back(); }

Value& Memvars::visible(std::string_view name) {
  if (Value* v = find(name)) return *v;
  noVariable(name);
}

}  // namespace quern
