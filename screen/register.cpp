
#include "platform/console/console.h"
#include "platform/script/routines.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace quern {
namespace {

// A list of texts; NIL or an empty list is none.
std::vector<std::string> textList(const std::vector<Value>& a, size_t i, std::string_view operation) {
  std::vector<std::string> out;
  if (isEmpty(arg(a, i))) return out;
  for (const Value& v : listArg(a, i, operation)) {
    if (!v.isText()) argumentError(operation);
    out.push_back(v.text());
  }
  return out;
}

// A text argument that the system writes as it stands; other values show as
// the console shows them.
std::string shown(const std::vector<Value>& a, size_t i) {
  const Value& v = arg(a, i);
  return v.isText() ? v.text() : displayValue(v);
}

}  // namespace

void registerScreenRoutines(RoutineTable& table) {
  table.beginModule("SCREEN");
  table.add("WARNING", "message[, answers[, colour[, top[, left[, wintype]]]]]",
            "a box with the lines of a message (\";\" between them) and answers to choose; the answer's number",
            [](std::vector<Value>& a) {
              return Value::fixed(WARNING(textArg(a, 0, "AT"), textList(a, 1, "LEN"), optionalTextArg(a, 2, "SETCOLOR"),
                                          optionalIntArg(a, 3, "+"), optionalIntArg(a, 4, "+"),
                                          optionalTextArg(a, 5, "UPPER")));
            });
  table.add("MSGLINE", "[message]", "clears the message line ROWMSG in MSGCOLOR and centres a message on it",
            [](std::vector<Value>& a) {
              MSGLINE(optionalTextArg(a, 0, "LEN"));
              return Value();
            });
  table.add("NOTFOUND", "file[, lang]", "a box saying that a file was not found (lang \"E\": English), then a key",
            [](std::vector<Value>& a) {
              const std::string& name = textArg(a, 0, "+");
              std::optional<std::string> lang;
              if (!isEmpty(arg(a, 1))) lang = textArg(a, 1, "UPPER");
              NOTFOUND(name, lang);
              return Value();
            });
  table.add("MEMOSAY", "text, top, left, bottom, right", "a text word-wrapped into a rectangle, the rest cleared",
            [](std::vector<Value>& a) {
              MEMOSAY(textArg(a, 0, "MLCOUNT"), intArg(a, 1, "-"), intArg(a, 2, "-"), intArg(a, 3, "-"),
                      intArg(a, 4, "-"));
              return Value();
            });
  table.add("ALARM", "kind", "a signal: BADENTER, WAIT, BADKEY or any other", [](std::vector<Value>& a) {
    ALARM(textArg(a, 0, "UPPER"));
    return Value();
  });
  table.add("BEEP", "", "a short two-tone beep", [](std::vector<Value>&) {
    BEEP();
    return Value();
  });
  table.add("DRAWSCALE", "y, x[, title[, colour[, drawwindow[, wintype]]]]",
            "a progress scale: a window with the ruler from 0 % to 100 %", [](std::vector<Value>& a) {
              std::optional<std::string> title;
              if (!isEmpty(arg(a, 2))) title = textArg(a, 2, "ALLTRIM");
              std::optional<bool> drawWindow;
              if (!arg(a, 4).isNil()) drawWindow = logicalArg(a, 4, "IF");
              DRAWSCALE(intArg(a, 0, "+"), intArg(a, 1, "+"), title, optionalTextArg(a, 3, "SETCOLOR"), drawWindow,
                        optionalTextArg(a, 5, "UPPER"));
              return Value();
            });
  table.add("SCALE", "total, done", "the bar and the percentage of the scale", [](std::vector<Value>& a) {
    SCALE(numberArg(a, 0, "/"), numberArg(a, 1, "/"));
    return Value();
  });
  table.add("TITUL", "lines, namearm, version, verdate, author, town, dealerword, dealer",
            "the title screen; its sixth line flashes until a key is pressed", [](std::vector<Value>& a) {
              TitleTexts t;
              const ValueList& lines = listArg(a, 0, "[]");
              if (lines.size() < 6) argumentError("[]");
              for (size_t i = 0; i < 6; ++i) t.lines.push_back(lines[i].isText() ? lines[i].text() : displayValue(lines[i]));
              t.version = textArg(a, 2, "+");
              t.versionDate = textArg(a, 3, "+");
              t.author = shown(a, 4);
              t.town = shown(a, 5);
              t.dealerCaption = textArg(a, 6, "LEN");
              t.dealer = shown(a, 7);
              TITUL(t);
              return Value();
            });
  table.add("SUBTITLE", "namearm, authors", "the working background with the workstation and authors' lines",
            [](std::vector<Value>& a) {
              SUBTITLE(textArg(a, 0, "PADC"), textArg(a, 1, "PADC"));
              return Value();
            });
}

}  // namespace quern
