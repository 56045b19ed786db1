// The platform's field entry: values edited in fields on the screen, each bound
// to its caller's variable through a pair of accessors and shown through a
// picture (platform/ui/picture.h).
//
// Keys in a field: Left, Right, Home, End, Backspace, Del, Ins (insert mode,
// shown by a block cursor), Ctrl-Y (clear to the end), typing. Enter, Down and
// typing past the end go to the next field (from the last one Enter and typing
// end the entry, Down only with the EXIT switch on); Up to the previous one
// (from the first one it ends the entry with EXIT on); PgUp and PgDn end the
// entry; Esc, with the ESCAPE switch on, undoes the field and ends the entry.
// BELL rings when typing runs past the end of a field; INTENSITY shows the field
// being edited in the enhanced pair and the others in the fifth; SCOREBOARD shows
// the insert mode and a refused date on row 0.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/ui/entry_services.h"

namespace quern {

struct EntryField {
  int row = 0;
  int col = 0;
  std::function<Value()> read;
  std::function<void(const Value&)> write;
  std::string picture;
  // Asked about the value just stored when the field is left by any key but
  // Esc; false keeps the user in the field. None accepts every value.
  std::function<bool(const Value&)> valid;
};

// Shows a field with its value as it stands, in the colour of a field not being edited.
void showField(const EntryServices& with, const EntryField& field);

// Runs the entry of the fields, starting at `first` (from 0); returns the key
// that ended it, which is also the last key. Each field's variable changes as
// soon as the entry of that field ends.
int readFields(const EntryServices& with, const std::vector<EntryField>& fields, size_t first = 0);

// The bell of the entry (the console's character 7), when the BELL switch is on.
void entryBell(const EntryServices& with);

}  // namespace quern
