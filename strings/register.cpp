// The routines of module STRING (and APOS, AEQUAL) by their system names.
// They check no kinds of their own: a value of the wrong kind meets the argument
// error of the operation that first uses it, named after that operation.
#include <algorithm>
#include <cmath>

#include "platform/script/routines.h"
#include "platform/core/date.h"
#include "strings/strings.h"

namespace quern {
namespace {

Value lines(const std::vector<std::string>& texts) {
  ValueList items;
  items.reserve(texts.size());
  for (const std::string& t : texts) items.emplace_back(t);
  return Value::makeList(std::move(items));
}

}  // namespace

void registerStringRoutines(RoutineTable& table) {
  table.beginModule("STRING");
  table.add("RUB", "amount", "the amount in Russian words, in rubles and kopecks", [](std::vector<Value>& args) { return Value(RUB(numberArg(args, 0, "STR"))); });
  table.add("TENGE", "amount", "the amount in Russian words, in tenge and tiyn", [](std::vector<Value>& args) { return Value(TENGE(numberArg(args, 0, "STR"))); });

  table.add("NEXTWORD", "@text, delimiters", "cuts the first word off a text passed by reference", [](std::vector<Value>& args) {
    std::string s = textArg(args, 0, "ALLTRIM");
    const std::string& delims = textArg(args, 1, "LEN");
    std::string word = NEXTWORD(s, delims);
    args[0] = Value(std::move(s));  // the caller's variable, when passed by reference
    return Value(std::move(word));
  });

  table.add("ALLTRANS", "text, search, replacement", "replaces every occurrence of a text", [](std::vector<Value>& args) {
    const std::string& text = textArg(args, 0, "AT");
    const std::string& search = textArg(args, 1, "AT");
    const Value& replace = arg(args, 2);
    if (!replace.isText()) {
      // The replacement is first used when an occurrence is replaced.
      if (search.empty() || text.find(search) == std::string::npos) return Value(text);
      argumentError("+");
    }
    return Value(ALLTRANS(text, search, replace.text()));
  });

  table.add("DIVSTR", "text, width[, lastWidth]", "splits a text into lines of a width", [](std::vector<Value>& args) {
    const std::string& text = textArg(args, 0, "LEN");
    return lines(DIVSTR(text, optionalWholeArg(args, 1, "+"), optionalWholeArg(args, 2, "+")));
  });
  table.add("DIVSTR2", "text, width, lastWidth, lines", "splits a text into a given number of lines", [](std::vector<Value>& args) {
    const std::string& text = textArg(args, 0, "LEN");
    auto len1 = optionalWholeArg(args, 1, "+");
    auto len2 = optionalWholeArg(args, 2, "+");
    // NUMSTR is required: a missing one fails at the loop's comparison.
    long numLines = wholeArg(args, 3, "<=");
    return lines(DIVSTR2(text, len1, len2, numLines));
  });

  table.add("CENTER", "leftCol, rightCol, text", "the column that centres a text between two columns", [](std::vector<Value>& args) {
    double leftCol = numberArg(args, 0, "-");
    double rightCol = numberArg(args, 1, "-");
    const std::string& s = textArg(args, 2, "LEN");
    return Value::num(CENTER(leftCol, rightCol, s));
  });
  table.add("NUMPOS", "text", "the position of the first digit", [](std::vector<Value>& args) {
    return Value::fixed(static_cast<double>(NUMPOS(textArg(args, 0, "LEN"))));
  });

  table.add("STOD", "yyyymmdd", "the date of a text of eight digits", [](std::vector<Value>& args) {
    return Value(dateFromDtos(textArg(args, 0, "STOD")));
  });
  table.add("PREPDATE", "date", "a date written with the month's name", [](std::vector<Value>& args) {
    const Value& date = arg(args, 0);
    if (!date.isDate()) argumentError("DTOC");
    return Value(PREPDATE(date.date()));
  });
  table.add("ADDBACKSLA", "folder", "a folder name with its trailing backslash", [](std::vector<Value>& args) { return Value(ADDBACKSLA(textArg(args, 0, "ALLTRIM"))); });

  table.add("ALTKEY", "key[, latin]", "the letter of an Alt key code", [](std::vector<Value>& args) {
    const Value& key = arg(args, 0);
    // Looked up with APOS: NIL is found nowhere, another kind cannot be compared.
    if (key.isNil()) return key;
    if (!key.isNumber()) argumentError("==");
    const double code = key.num();
    if (code != std::trunc(code) || std::fabs(code) > 1e9) return key;
    // Table codes are 272 and more and the characters below 256, so a key
    // that comes back unchanged is not in the table.
    if (ALTKEY(static_cast<int>(code), true) == static_cast<int>(code)) return key;
    const Value& latin = arg(args, 1);
    if (!latin.isNil() && !latin.isLogical()) argumentError("IIF");
    return Value::num(ALTKEY(static_cast<int>(code), latin.isLogical() && latin.logical()));
  });
  table.add("ISALTKEY", "key", "whether a key code is an Alt key", [](std::vector<Value>& args) { return Value(ISALTKEY(numberArg(args, 0, ">="))); });

  table.add("APOS", "value, list", "the position of a value in a list, 0 when absent", [](std::vector<Value>& args) {
    const ValueList& list = listArg(args, 1, "LEN");
    return Value::fixed(static_cast<double>(APOS(arg(args, 0), list)));
  });
  table.add("AEQUAL", "list1, list2", "whether two lists hold equal values", [](std::vector<Value>& args) {
    const ValueList& a = listArg(args, 0, "LEN");
    const ValueList& b = listArg(args, 1, "LEN");
    return Value(AEQUAL(a, b));
  });

  table.add("COLORNUM", "colour", "the attribute number of a colour pair such as \"W+/B\"", [](std::vector<Value>& args) {
    return Value::num(COLORNUM(textArg(args, 0, "UPPER")));
  });
  table.add("DECRYPT", "text", "unscrambles (and scrambles) a stored text", [](std::vector<Value>& args) {
    return Value(DECRYPT(textArg(args, 0, "LEN")));
  });
}

}  // namespace quern
