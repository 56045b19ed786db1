// Module ENTRY: forms over variables named by text. A form is a list of field
// descriptions, each a list of at least nine elements: the variable's name, the
// kind ("M" for a long text edited in a window of its own), two unused, the row
// and column (for "M" the window's top and left), for "M" the window's bottom,
// then the picture (for "M" the window's right) and the validation routine (a
// code block or a routine's name, called with the value; .F. keeps the user in
// the field).
#pragma once

#include <optional>
#include <string>

#include "platform/core/value.h"
#include "platform/script/routines.h"

namespace quern {

// Shows every field of the form in turn.
// \args `form`; `colour`
// \value nothing (NIL by name)
// \reads the variables the form names
// \usage `A := "Пётр"; SAYARRAY({{"A", "C", 0, 0, 5, 10, 0, "@S10", NIL}})`
void SAYARRAY(const Value& form, std::optional<std::string> colour = std::nullopt);
// Shows field n (from 1): its value, through its picture when it has one; a
// long text as "[Текст]".
// \args `form`; `n`; `colour`
// \value nothing (NIL by name)
// \reads the variable the field names
// \usage `A := "Пётр"; SAYFIELD({{"A", "C", 0, 0, 5, 10, 0, "@S10", NIL}}, 1)`
void SAYFIELD(const Value& form, long n, std::optional<std::string> colour = std::nullopt);
// The optional arguments of GETARRAY; a missing one takes its default.
struct FormOptions {
  std::optional<std::string> colour = std::nullopt;  // the current setting
  std::optional<long> first = std::nullopt;          // the first field
};
// Edits the fields from `first`, moving with the key that ended each one,
// until Esc or Enter on the last field. The form, the colour and the field
// number are the private variables XARRAY, XCOLOR and NUMGET of the call (with
// MYVALUE and XVALUE), so a validation routine can change them.
// \args `form`; `colour`, `first` (from C++ the fields of FormOptions)
// \value nothing (NIL by name); the variables hold what was typed
// \reads the variables the form names
// \usage `Q := 5; GETARRAY({{"Q", "N", 0, 0, 2, 5, 0, NIL, {|v| v > 0}}})`
void GETARRAY(const Value& form, const FormOptions& options = {});
// True when some element of the list is exactly equal to the value.
// \args `value` (`v` here); `list`
// \value .T. when the list holds it
// \reads none
// \usage `INSIDE("b", {"a", "b"})` gives `.T.`
bool INSIDE(const Value& v, const ValueList& list);

void registerEntryRoutines(RoutineTable& table);

}  // namespace quern
