/*
 * Shows and edits forms whose fields are bound to variables by name. Showing a form passes over
 * its fields one by one; editing is a loop that edits one field, looks at the last key and picks
 * the next field. The loop and the field editor share their state through private variables, read
 * afresh on each pass, so a validation routine can redirect the form while it runs. The variables
 * last as long as the scope opened by the call.
 */
#include "entry/entry.h"

#include "platform/console/console.h"
#include "platform/console/keep_screen.h"
#include "platform/console/keyboard.h"
#include "platform/core/cp866.h"
#include "platform/core/errors.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/script/memvars.h"
#include "platform/ui/field_entry.h"
#include "platform/ui/picture.h"
#include "platform/ui/text_editor.h"
#include "strings/strings.h"

namespace quern {
namespace {

constexpr long kLongTextLineLength = 128;

// wholeArg works on an argument list, so the single value is wrapped as argument 0 to get the same
// checks.
long wholeOf(const Value& v, std::string_view operation) {
  std::vector<Value> one{v};
  return wholeArg(one, 0, operation);
}

// A screen position of a field, kept within the bounds of every position.
int positionOf(const Value& v, std::string_view operation) {
  std::vector<Value> one{v};
  return intArg(one, 0, operation);
}

// The result refers into v, so it must not be used after v is changed or gone.
const std::string& textOf(const Value& v, std::string_view operation) {
  if (!v.isText()) argumentError(operation);
  return v.text();
}

// A kind that is not text counts as an ordinary field and raises no error.
bool isLongText(const Value& field) {
  const Value& kind = element(field, 2);
  return kind.isText() && textEquals(kind.text(), "M");
}

// The private variables of a GETARRAY call, declared once: a validation
// routine sees and changes them by name, the form's own code through these.
struct FormVars {
  // References to the variables themselves, not copies: an assignment by name is seen here at
  // once. They must not outlive the scope in which GETARRAY declares them.
  Value& xarray;
  Value& xcolor;
  Value& numget;
  Value& myvalue;
  Value& xvalue;
};

// One field of GETARRAY, read from the private variables as they stand now.
void editField(FormVars& vars) {
  const Value field = element(vars.xarray, wholeOf(vars.numget, op::kIndex));
  vars.xvalue = element(field, 1);
  console().setCursorVisible(true);
  // A copy, so the long text branch writes back to the same variable it read, even if XVALUE
  // changes.
  const std::string name = textOf(vars.xvalue, op::kGet);

  if (isLongText(field)) {
    const int top = positionOf(element(field, 5), op::kMemoEdit);
    const int left = positionOf(element(field, 6), op::kMemoEdit);
    const int bottom = positionOf(element(field, 7), op::kMemoEdit);
    const int right = positionOf(element(field, 8), op::kMemoEdit);
    // MYVALUE holds the text being edited, and NIL is edited as an empty text. The named variable
    // is looked up again for the result rather than held by reference across the editor.
    vars.myvalue = visibleVariable(name);
    const Value& text = vars.myvalue;
    if (!text.isText() && !text.isNil()) argumentError(op::kMemoEdit);
    std::string edited =
        editText(entryServices(), text.isNil() ? "" : text.text(), top, left, bottom, right, kLongTextLineLength);
    if (keyboard().last() == key::kEsc) return;  // abandoned: the variable keeps what it had, NIL included
    vars.myvalue = Value(std::move(edited));
    visibleVariable(name) = vars.myvalue;
    return;
  }

  EntryField f;
  f.row = positionOf(element(field, 5), op::kGet);
  f.col = positionOf(element(field, 6), op::kGet);
  // Bound to the variable that XVALUE names, whatever the validation makes of it.
  f.read = [&xvalue = vars.xvalue] { return visibleVariable(textOf(xvalue, op::kGet)); };
  // XVALUE is captured by reference, which holds because readFields runs before this function
  // returns.
  f.write = [&xvalue = vars.xvalue](const Value& v) { visibleVariable(textOf(xvalue, op::kGet)) = v; };
  const Value& picture = element(field, 8);
  if (!picture.isNil()) f.picture = textOf(picture, op::kGet);
  if (!isBlankText(f.picture) && f.picture.find("@S") != std::string::npos) {
    // The field shows the width of the picture's @S: its value is made that wide.
    Value& v = visibleVariable(name);
    // For "@S10" the search position plus 2 skips the "@S" and the number read is 10, so "Пётр"
    // gets 6 spaces. This changes the variable itself before editing starts, so the spaces stay
    // even after Esc. Values other than text are left alone.
    if (v.isText()) v = Value(padRight(v.text(), leadingNumber(f.picture.substr(f.picture.find("@S") + 2))));
  }
  // Only a logical false refuses the value; NIL, a number or any other answer lets the user leave
  // the field.
  const Value validation = element(field, 9);
  if (!isEmpty(validation))
    f.valid = [validation](const Value& v) {
      Value answer = callRoutine(validation, {v}, op::kValid, routineTable());
      return !(answer.isLogical() && !answer.logical());
    };
  readFields(entryServices(), {f});
}

}  // namespace

// Each field goes through SAYFIELD with the same colour, and an empty form draws nothing. A form
// that is not a list is an argument error.
void SAYARRAY(const Value& form, std::optional<std::string> colour) {
  QUERN_ROUTINE("SAYARRAY");
  if (!form.isList()) argumentError(op::kLen);
  for (size_t n = 1; n <= form.list()->size(); ++n) SAYFIELD(form, static_cast<long>(n), colour);
}

void SAYFIELD(const Value& form, long n, std::optional<std::string> colour) {
  QUERN_ROUTINE("SAYFIELD");
  KeepColour colours(console(), colour);
  // Opened before XVALUE is declared, so the variable ends with this call and a caller's own
  // XVALUE is left as it was.
  Memvars::Scope scope(memvars());
  const Value field = element(form, n);
  const Value& xvalue = memvars().declarePrivate("XVALUE", element(field, 1));
  const Value& picture = element(field, 8);
  const int row = positionOf(element(field, 5), op::kSay);
  const int col = positionOf(element(field, 6), op::kSay);
  if (isLongText(field)) {
    console().writeAt(row, col, cp("[Текст]"));
    return;
  }
  const Value& value = visibleVariable(textOf(xvalue, op::kSay));
  console().writeAt(row, col,
                    picture.isNil() ? displayValue(value, settings().dateFormat())
                                    : transform(value, textOf(picture, op::kSay), settings().dateFormat()));
}

void GETARRAY(const Value& form, const FormOptions& options) {
  QUERN_ROUTINE("GETARRAY");
  if (!form.isList()) argumentError(op::kLen);
  const long count = static_cast<long>(form.list()->size());
  // set returns the former value, kept for RestoreExit to put back when the call ends.
  const Value exitBefore = settings().set(Setting::Exit, Value(true));
  KeepColour colours(console(), options.colour);
  Memvars::Scope scope(memvars());
  Memvars& m = memvars();
  // The colour is read after KeepColour has taken the caller's choice, so XCOLOR describes the
  // form's colour. Without a given first field, NUMGET starts at 1.
  FormVars vars{m.declarePrivate("XARRAY", form), m.declarePrivate("XCOLOR", Value(console().colourText())),
                m.declarePrivate("NUMGET", Value::fixed(static_cast<double>(options.first.value_or(1)))),
                m.declarePrivate("MYVALUE"), m.declarePrivate("XVALUE")};
  // A destructor does this so that each return from the loop, and an error thrown by a validation
  // routine, restores the setting.
  struct RestoreExit {
    Value before;
    ~RestoreExit() { settings().set(Setting::Exit, before); }
  } restoreExit{exitBefore};

  for (;;) {
    editField(vars);
    console().setCursorVisible(false);
    // Read again after the edit, since a validation routine may have set NUMGET; the move starts
    // from that number.
    const long numget = wholeOf(vars.numget, op::kAdd);
    // Staying is the default: Up on field 1 edits field 1 again.
    long next = numget;
    switch (keyboard().last()) {
      case key::kEsc: return;
      case key::kUp:
      case key::kLeft:
        if (numget > 1) next = numget - 1;
        break;
      case key::kPgUp: next = 1; break;
      case key::kPgDn: next = count; break;
      // In a form of 3 fields, these keys go from 2 to 3. On field 3 Enter ends the form, while
      // Down and Right edit it again.
      case key::kEnter:
      case key::kDown:
      case key::kRight:
        if (numget < count)
          next = numget + 1;
        else if (keyboard().last() == key::kEnter)
          return;
        break;
      // Any other key that ended a field moves forward, but does not leave the form from the last
      // one.
      default:
        if (numget < count) next = numget + 1;
        break;
    }
    // This is how the choice reaches editField, which takes the field number from NUMGET.
    vars.numget = Value::fixed(static_cast<double>(next));
  }
}

// Relies on APOS giving a position above 0 for a value it finds.
bool INSIDE(const Value& v, const ValueList& list) {
  QUERN_ROUTINE("INSIDE");
  return APOS(v, list) > 0;
}

}  // namespace quern
