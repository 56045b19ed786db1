// The platform's numbered settings (switches and the date format).
#pragma once

#include <array>
#include <string>

#include "platform/core/value.h"

namespace quern {

enum class Setting : int {
  DateFormat = 4,
  Exclusive = 8,
  Deleted = 11,
  Printer = 23,
  Bell = 26,
  Escape = 28,
  Insert = 29,  // the entry's insert mode, kept from one field to the next
  Exit = 30,    // Up on the first field and Down on the last end an entry
  Intensity = 31,
  Scoreboard = 32,
  Wrap = 35,  // the light-bar prompt menu wraps at its ends
};

class Settings {
 public:
  Settings();
  // Sets a setting and returns its former value. A switch takes .T./.F. or a
  // text whose first two letters, upper-cased, are "ON" (anything else is off).
  Value set(Setting s, const Value& v);
  Value get(Setting s) const;
  bool on(Setting s) const;               // for switches
  const std::string& dateFormat() const;  // e.g. "mm/dd/yy"

 private:
  static constexpr int kCount = 48;
  std::array<Value, kCount> values_;
};

}  // namespace quern
