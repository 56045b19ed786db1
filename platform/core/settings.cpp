/*
 * Keeps the settings in one array indexed by the Setting's own number. The constructor fills every
 * slot, so get and on find a value before the first set. The date format slot holds a text and the
 * others logicals; set keeps it so by ignoring a value of an unfit kind, and dateFormat relies on
 * it.
 */
#include "platform/core/settings.h"

#include "platform/core/text.h"

namespace quern {

Settings::Settings() {
  for (auto& v : values_) v = Value(false);
  values_[static_cast<int>(Setting::DateFormat)] = Value("mm/dd/yy");
  values_[static_cast<int>(Setting::Exclusive)] = Value(true);  // the table subsystem starts with it on
  values_[static_cast<int>(Setting::Escape)] = Value(true);
  values_[static_cast<int>(Setting::Intensity)] = Value(true);
  values_[static_cast<int>(Setting::Scoreboard)] = Value(true);
  values_[static_cast<int>(Setting::Bell)] = Value(false);
}

Value Settings::set(Setting s, const Value& v) {
  auto& slot = values_[static_cast<int>(s)];
  Value old = slot;
  if (s == Setting::DateFormat) {
    if (v.isText()) slot = v;
  } else if (v.isLogical()) {
    slot = v;
  } else if (v.isText()) {
    // So "on" and "ONE" switch on, while "off" and " on" switch off.
    slot = Value(upper(left(v.text(), 2)) == "ON");
  }
  return old;
}

Value Settings::get(Setting s) const { return values_[static_cast<int>(s)]; }

bool Settings::on(Setting s) const {
  const auto& v = values_[static_cast<int>(s)];
  return v.isLogical() && v.logical();
}

const std::string& Settings::dateFormat() const { return values_[static_cast<int>(Setting::DateFormat)].text(); }

}  // namespace quern
