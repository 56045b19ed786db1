// The routines of module STRING (and APOS, AEQUAL) by their system names.
// They check no kinds of their own: a value of the wrong kind meets the argument
// error of the operation that first uses it, named after that operation.
#include <algorithm>
#include <cmath>

#include "platform/core/date.h"
#include "platform/script/routines.h"
#include "strings/strings.h"

namespace quern {
namespace {

// Wraps the split lines as a list value in the same order; no lines give an empty list.
Value lines(const std::vector<std::string>& texts) {
  ValueList items;
  items.reserve(texts.size());
  for (const std::string& t : texts) items.emplace_back(t);
  return Value::makeList(std::move(items));
}

}  // namespace

// Within a routine, the order in which arguments are read decides which error comes first when
// several are of the wrong kind, so keep that order when editing.
void registerStringRoutines(RoutineTable& table) {
  table.beginModule("STRING");
  table.add("RUB", {"amount"}, "the amount in Russian words, in rubles and kopecks",
            [](RoutineArgs& a) { return Value(RUB(a.number("amount", op::kStr))); });
  table.add("TENGE", {"amount"}, "the amount in Russian words, in tenge and tiyn",
            [](RoutineArgs& a) { return Value(TENGE(a.number("amount", op::kStr))); });

  table.add("NEXTWORD", {"@text", "delimiters"}, "cuts the first word off a text passed by reference",
            [](RoutineArgs& a) {
              // A copy, because NEXTWORD cuts the word and its delimiter off the string it is
              // given.
              std::string s = a.text("text", op::kAllTrim);
              const std::string& delims = a.text("delimiters", op::kLen);
              std::string word = NEXTWORD(s, delims);
              // Written back only after both arguments are read and the word is taken, so a wrong
              // kind leaves the caller's text as it was.
              a.set("text", Value(std::move(s)));
              return Value(std::move(word));
            });

  table.add("ALLTRANS", {"text", "search", "replacement"}, "replaces every occurrence of a text", [](RoutineArgs& a) {
    const std::string& text = a.text("text", op::kAt);
    const std::string& search = a.text("search", op::kAt);
    const Value& replace = a["replacement"];
    // A replacement that is not text is an error only if the search text occurs; otherwise the
    // text comes back unchanged.
    if (!replace.isText()) {
      // The replacement is first used when an occurrence is replaced.
      if (search.empty() || text.find(search) == std::string::npos) return Value(text);
      argumentError(op::kAdd);
    }
    return Value(ALLTRANS(text, search, replace.text()));
  });

  table.add("DIVSTR", {"text", "width", "[lastWidth]"}, "splits a text into lines of a width", [](RoutineArgs& a) {
    const std::string& text = a.text("text", op::kLen);
    // Without a width the first line takes the whole text length; without lastWidth the later
    // lines use the first width.
    return lines(DIVSTR(text, a.optionalWhole("width", op::kAdd), a.optionalWhole("lastWidth", op::kAdd)));
  });
  table.add("DIVSTR2", {"text", "width", "lastWidth", "lines"}, "splits a text into a given number of lines",
            [](RoutineArgs& a) {
              const std::string& text = a.text("text", op::kLen);
              auto width = a.optionalWhole("width", op::kAdd);
              auto lastWidth = a.optionalWhole("lastWidth", op::kAdd);
              // NUMSTR is required: a missing one fails at the loop's comparison.
              long count = a.whole("lines", op::kLessOrEqual);
              // The count is a minimum: missing lines are added, but a text that splits into more
              // lines than asked keeps them all.
              return lines(DIVSTR2(text, width, lastWidth, count));
            });

  table.add("CENTER", {"leftCol", "rightCol", "text"}, "the column that centres a text between two columns",
            [](RoutineArgs& a) {
              double leftCol = a.number("leftCol", op::kSubtract);
              double rightCol = a.number("rightCol", op::kSubtract);
              const std::string& s = a.text("text", op::kLen);
              // The result can have a fraction: columns 0 and 79 with a text of 10 characters give
              // 0 + 69 / 2 + 1 = 35.5.
              return Value::num(CENTER(leftCol, rightCol, s));
            });
  // Counted from 1, with 0 for no digit: "ab7" gives 3.
  table.add("NUMPOS", {"text"}, "the position of the first digit",
            [](RoutineArgs& a) { return Value::fixed(static_cast<double>(NUMPOS(a.text("text", op::kLen)))); });

  table.add("STOD", {"yyyymmdd"}, "the date of a text of eight digits",
            [](RoutineArgs& a) { return Value(STOD(a.text("yyyymmdd", op::kStod))); });
  table.add("PREPDATE", {"date"}, "a date written with the month's name", [](RoutineArgs& a) {
    const Value& date = a["date"];
    if (!date.isDate()) argumentError(op::kDtoc);
    // This overload takes the month names from the memory variable MONTHES. A blank date gives an
    // empty text before those names are checked.
    return Value(PREPDATE(date.date()));
  });
  // The path is trimmed first, and a blank one stays empty instead of becoming a lone backslash.
  table.add("ADDBACKSLA", {"folder"}, "a folder name with its trailing backslash",
            [](RoutineArgs& a) { return Value(ADDBACKSLA(a.text("folder", op::kAllTrim))); });

  table.add("ALTKEY", {"key", "[latin]"}, "the letter of an Alt key code", [](RoutineArgs& a) {
    const Value& key = a["key"];
    // Looked up with APOS: NIL is found nowhere, another kind cannot be compared.
    if (key.isNil()) return key;
    if (!key.isNumber()) argumentError(op::kExactEquals);
    const double code = key.num();
    // Must come before the casts to int below, which are undefined for a number out of range.
    // Fractions, NaN and infinities also leave here unchanged.
    if (code != std::trunc(code) || std::fabs(code) > 1e9) return key;
    // Table codes are 272 and more and the characters below 256, so a key
    // that comes back unchanged is not in the table.
    if (ALTKEY(static_cast<int>(code), true) == static_cast<int>(code)) return key;
    const Value& latin = a["latin"];
    // Checked only once the key is known to be in the table, so a wrong kind here goes unnoticed
    // for other keys.
    if (!latin.isNil() && !latin.isLogical()) argumentError(op::kIif);
    // An omitted flag selects the Russian column: key 286 gives 97 with latin true and 228
    // otherwise.
    return Value::num(ALTKEY(static_cast<int>(code), latin.isLogical() && latin.logical()));
  });
  // A plain threshold at 272, not a table lookup, so it also holds for codes that ALTKEY returns
  // unchanged.
  table.add("ISALTKEY", {"key"}, "whether a key code is an Alt key",
            [](RoutineArgs& a) { return Value(ISALTKEY(a.number("key", op::kGreaterOrEqual))); });

  table.add("APOS", {"value", "list"}, "the position of a value in a list, 0 when absent", [](RoutineArgs& a) {
    // The list is read first, so its kind is checked before any value is compared.
    const ValueList& list = a.list("list", op::kLen);
    return Value::fixed(static_cast<double>(APOS(a["value"], list)));
  });
  table.add("AEQUAL", {"list1", "list2"}, "whether two lists hold equal values", [](RoutineArgs& a) {
    const ValueList& first = a.list("list1", op::kLen);
    const ValueList& second = a.list("list2", op::kLen);
    // Nested lists are compared element by element, and a difference in length or kind at any
    // depth makes the result false.
    return Value(AEQUAL(first, second));
  });

  // Background index times 16 plus foreground index: "W+/B" gives 1 * 16 + 15 = 31.
  table.add("COLORNUM", {"colour"}, "the attribute number of a colour pair such as \"W+/B\"",
            [](RoutineArgs& a) { return Value::num(COLORNUM(a.text("colour", op::kUpper))); });
  // One routine serves both directions, since the byte subtraction is its own inverse.
  table.add("DECRYPT", {"text"}, "unscrambles (and scrambles) a stored text",
            [](RoutineArgs& a) { return Value(DECRYPT(a.text("text", op::kLen))); });
}

}  // namespace quern
