// The routines of module STRING (and APOS, AEQUAL) by their system names.
// They check no kinds of their own: a value of the wrong kind meets the argument
// error of the operation that first uses it, named after that operation.
#include <algorithm>
#include <cmath>

#include "platform/routines.h"
#include "strings/strings.h"

namespace quern {
namespace {

const std::string& textArg(const std::vector<Value>& args, size_t i, const char* operation) {
  const Value& v = arg(args, i);
  if (!v.isText()) argumentError(operation);
  return v.text();
}

double numberArg(const std::vector<Value>& args, size_t i, const char* operation) {
  const Value& v = arg(args, i);
  if (!v.isNumber()) argumentError(operation);
  return v.num();
}

const ValueList& listArg(const std::vector<Value>& args, size_t i, const char* operation) {
  const Value& v = arg(args, i);
  if (!v.isList()) argumentError(operation);
  return *v.list();
}

// A width as the text functions take it: the whole part of the number.
long wholePart(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<long>(std::trunc(std::clamp(v, -1e15, 1e15)));
}

// An optional width: NIL takes the routine's default.
std::optional<long> widthArg(const std::vector<Value>& args, size_t i) {
  if (arg(args, i).isNil()) return std::nullopt;
  return wholePart(numberArg(args, i, "+"));
}

Value lines(const std::vector<std::string>& texts) {
  ValueList items;
  items.reserve(texts.size());
  for (const std::string& t : texts) items.emplace_back(t);
  return Value::makeList(std::move(items));
}

}  // namespace

void registerStringRoutines(RoutineTable& table) {
  table.add("RUB", [](std::vector<Value>& args) { return Value(rubInWords(numberArg(args, 0, "STR"))); });
  table.add("TENGE", [](std::vector<Value>& args) { return Value(tengeInWords(numberArg(args, 0, "STR"))); });

  table.add("NEXTWORD", [](std::vector<Value>& args) {
    std::string s = textArg(args, 0, "ALLTRIM");
    const std::string& delims = textArg(args, 1, "LEN");
    std::string word = nextWord(s, delims);
    args[0] = Value(std::move(s));  // the caller's variable, when passed by reference
    return Value(std::move(word));
  });

  table.add("ALLTRANS", [](std::vector<Value>& args) {
    const std::string& text = textArg(args, 0, "AT");
    const std::string& search = textArg(args, 1, "AT");
    const Value& replace = arg(args, 2);
    if (!replace.isText()) {
      // The replacement is first used when an occurrence is replaced.
      if (search.empty() || text.find(search) == std::string::npos) return Value(text);
      argumentError("+");
    }
    return Value(allTrans(text, search, replace.text()));
  });

  table.add("DIVSTR", [](std::vector<Value>& args) {
    const std::string& text = textArg(args, 0, "LEN");
    return lines(divStr(text, widthArg(args, 1), widthArg(args, 2)));
  });
  table.add("DIVSTR2", [](std::vector<Value>& args) {
    const std::string& text = textArg(args, 0, "LEN");
    auto len1 = widthArg(args, 1);
    auto len2 = widthArg(args, 2);
    // NUMSTR is required: a missing one fails at the loop's comparison.
    long numLines = wholePart(numberArg(args, 3, "<="));
    return lines(divStr2(text, len1, len2, numLines));
  });

  table.add("CENTER", [](std::vector<Value>& args) {
    double leftCol = numberArg(args, 0, "-");
    double rightCol = numberArg(args, 1, "-");
    const std::string& s = textArg(args, 2, "LEN");
    return Value::num(center(leftCol, rightCol, s));
  });
  table.add("NUMPOS", [](std::vector<Value>& args) {
    return Value::fixed(static_cast<double>(numPos(textArg(args, 0, "LEN"))));
  });

  table.add("PREPDATE", [](std::vector<Value>& args) {
    const Value& date = arg(args, 0);
    if (!date.isDate()) argumentError("DTOC");
    return Value(prepDate(date.date()));
  });
  table.add("ADDBACKSLA", [](std::vector<Value>& args) { return Value(addBackslash(textArg(args, 0, "ALLTRIM"))); });

  table.add("ALTKEY", [](std::vector<Value>& args) {
    const Value& key = arg(args, 0);
    // Looked up with APOS: NIL is found nowhere, another kind cannot be compared.
    if (key.isNil()) return key;
    if (!key.isNumber()) argumentError("==");
    const double code = key.num();
    if (code != std::trunc(code) || std::fabs(code) > 1e9) return key;
    // Table codes are 272 and more and the characters below 256, so a key
    // that comes back unchanged is not in the table.
    if (altKey(static_cast<int>(code), true) == static_cast<int>(code)) return key;
    const Value& latin = arg(args, 1);
    if (!latin.isNil() && !latin.isLogical()) argumentError("IIF");
    return Value::num(altKey(static_cast<int>(code), latin.isLogical() && latin.logical()));
  });
  table.add("ISALTKEY", [](std::vector<Value>& args) { return Value(isAltKey(numberArg(args, 0, ">="))); });

  table.add("APOS", [](std::vector<Value>& args) {
    const ValueList& list = listArg(args, 1, "LEN");
    return Value::fixed(static_cast<double>(apos(arg(args, 0), list)));
  });
  table.add("AEQUAL", [](std::vector<Value>& args) {
    const ValueList& a = listArg(args, 0, "LEN");
    const ValueList& b = listArg(args, 1, "LEN");
    return Value(aequal(a, b));
  });
}

}  // namespace quern
