// Pictures of the entry fields: "@" functions up to the first blank, then a
// template whose characters say what each position takes; any other template
// character is a literal that the cursor skips.
//
//   functions: S<n> shows n characters and scrolls, ! upper case, K clears the
//              field on the first key typed
//   template:  9 digit (and sign in a number), # digit, blank or sign,
//              X any character, A letter, N letter or digit, ! any, upper-cased,
//              L T/F/Y/N, Y Y/N; a number's first "." is its decimal point
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace quern {

struct Picture {
  bool upper = false;
  bool clearOnFirstKey = false;
  std::optional<long> scrollWidth;  // @S: the digits after it, 0 when none
  std::string mask;                 // the template, empty when none
};

Picture parsePicture(std::string_view picture);

// The numeric value of the digits at the start of a text; 0 when it starts otherwise.
long leadingNumber(std::string_view s);

// What an entry edits for a value under a picture: one template character per
// position. A text's template is widened to the text with "X" so that nothing
// of it is cut; a number without one takes its display width and decimals; a
// date's comes from the date format (digits where the format has d, m, y); a
// logical's is "L" unless the picture says "Y". Dates below are written and
// read in `dateFormat`.
std::string editMask(const Value& v, const Picture& p, std::string_view dateFormat);
// True at the positions the user types into.
bool editable(const std::string& mask, size_t i, Value::Kind kind);
// The value shown in the positions of its mask.
std::string maskedText(const Value& v, const std::string& mask, const Picture& p, std::string_view dateFormat);
// The value that the shown text stands for, of the kind of `like`; nothing for
// a date that does not exist (an empty date is the blank date).
std::optional<Value> valueFromMasked(const std::string& text, const std::string& mask, const Value& like,
                                     std::string_view dateFormat);
// The character stored when `typed` is typed into a position of template
// character `maskChar`, or nothing when the position refuses it.
std::optional<char> acceptTyped(char maskChar, char typed, Value::Kind kind, bool upper);

// The value written through a picture, as a field shows it (no scrolling).
std::string transform(const Value& v, std::string_view picture, std::string_view dateFormat);

}  // namespace quern
