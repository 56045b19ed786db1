
/*
 * Makes the screen functions callable by name from scripts. Each table entry holds a name, the
 * parameter names with optional ones in brackets, a description, and a lambda that fetches its
 * arguments by name, converts them to C++ types and calls the function. The operation passed with
 * an argument is the one an argument error is reported under. Omitted optional arguments are
 * passed on unset, so the defaults are decided in the called function and not here. WARNING hands
 * back a number; the other entries return an empty Value.
 */
#include "platform/console/console.h"
#include "platform/runtime/runtime.h"
#include "platform/script/routines.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace quern {
namespace {

// A list of texts; NIL or an empty list is none.
std::vector<std::string> textList(const RoutineArgs& a, std::string_view name, std::string_view operation) {
  std::vector<std::string> out;
  // An empty value returns here, before a list is asked for, so leaving the argument out is not an
  // error.
  if (isEmpty(a[name])) return out;
  for (const Value& v : a.list(name, operation)) {
    // One element that is not text rejects the whole list; numbers and dates are not converted,
    // unlike in the title lines of TITUL.
    if (!v.isText()) argumentError(operation);
    out.push_back(v.text());
  }
  return out;
}

// A text argument that the system writes as it stands; other values show as
// the console shows them.
std::string shown(const RoutineArgs& a, std::string_view name) {
  // Text bypasses displayValue and is returned unchanged; a date, for example, is written in the
  // date format set at the time of the call.
  const Value& v = a[name];
  return v.isText() ? v.text() : displayValue(v, settings().dateFormat());
}

}  // namespace

void registerScreenRoutines(RoutineTable& table) {
  table.beginModule("SCREEN");
  table.add("WARNING", {"message", "[answers]", "[colour]", "[top]", "[left]", "[wintype]"},
            "a box with the lines of a message (\";\" between them) and answers to choose; the answer's number",
            [](RoutineArgs& a) {
              // Omitted answers arrive as an empty list, with which WARNING shows only the box and
              // returns 0. An omitted top or left stays unset, which is what centres the box.
              return Value::fixed(WARNING(a.text("message", op::kAt), textList(a, "answers", op::kLen),
                                          a.optionalText("colour", op::kSetColor), a.optionalInteger("top", op::kAdd),
                                          a.optionalInteger("left", op::kAdd), a.optionalText("wintype", op::kUpper)));
            });
  table.add("MSGLINE", {"[message]"}, "clears the message line ROWMSG in MSGCOLOR and centres a message on it",
            [](RoutineArgs& a) {
              MSGLINE(a.optionalText("message", op::kLen));
              return Value();
            });
  table.add("NOTFOUND", {"file", "[lang]"}, "a box saying that a file was not found (lang \"E\": English), then a key",
            [](RoutineArgs& a) {
              const std::string& name = a.text("file", op::kAdd);
              std::optional<std::string> lang;
              // An empty lang of whatever type counts as not given; only a filled one has to be
              // text.
              if (!isEmpty(a["lang"])) lang = a.text("lang", op::kUpper);
              NOTFOUND(name, lang);
              return Value();
            });
  table.add("MEMOSAY", {"text", "top", "left", "bottom", "right"},
            "a text word-wrapped into a rectangle, the rest cleared", [](RoutineArgs& a) {
              MEMOSAY(a.text("text", op::kMlCount), a.integer("top", op::kSubtract), a.integer("left", op::kSubtract),
                      a.integer("bottom", op::kSubtract), a.integer("right", op::kSubtract));
              return Value();
            });
  table.add("ALARM", {"kind"}, "a signal: BADENTER, WAIT, BADKEY or any other", [](RoutineArgs& a) {
    // Only the type matters here: ALARM upper-cases the kind itself and answers an unknown one
    // with its default signal.
    ALARM(a.text("kind", op::kUpper));
    return Value();
  });
  table.add("BEEP", {}, "a short two-tone beep", [](RoutineArgs&) {
    BEEP();
    return Value();
  });
  table.add("DRAWSCALE", {"y", "x", "[title]", "[colour]", "[drawwindow]", "[wintype]"},
            "a progress scale: a window with the ruler from 0 % to 100 %", [](RoutineArgs& a) {
              std::optional<std::string> title;
              // As with lang above, an empty title means none and is not checked for its type.
              if (!isEmpty(a["title"])) title = a.text("title", op::kAllTrim);
              std::optional<bool> drawWindow;
              // The test is for NIL and not for emptiness, because an explicit false must reach
              // DRAWSCALE: an unset value counts there as true and draws the window.
              if (!a["drawwindow"].isNil()) drawWindow = a.logical("drawwindow", op::kIf);
              DRAWSCALE(a.integer("y", op::kAdd), a.integer("x", op::kAdd), title,
                        a.optionalText("colour", op::kSetColor), drawWindow, a.optionalText("wintype", op::kUpper));
              return Value();
            });
  table.add("SCALE", {"total", "done"}, "the bar and the percentage of the scale", [](RoutineArgs& a) {
    // A total of 0 needs no check here, since SCALE shows it as 0 %.
    SCALE(a.number("total", op::kDivide), a.number("done", op::kDivide));
    return Value();
  });
  table.add(
      "TITUL", {"lines", "namearm", "version", "verdate", "author", "town", "dealerword", "dealer"},
      "the title screen; its sixth line flashes until a key is pressed", [](RoutineArgs& a) {
        TitleTexts t;
        const ValueList& lines = a.list("lines", op::kIndex);
        // The count is checked before the loop reads elements 0 to 5; elements after the sixth are
        // ignored.
        if (lines.size() < 6) argumentError(op::kIndex);
        for (size_t i = 0; i < 6; ++i)
          t.lines.push_back(lines[i].isText() ? lines[i].text() : displayValue(lines[i], settings().dateFormat()));
        t.version = a.text("version", op::kAdd);
        t.versionDate = a.text("verdate", op::kAdd);
        // The author, town and dealer may be values of other types and are shown as the console
        // shows them, while the version, its date and the dealer caption must be text.
        t.author = shown(a, "author");
        t.town = shown(a, "town");
        t.dealerCaption = a.text("dealerword", op::kLen);
        t.dealer = shown(a, "dealer");
        TITUL(t);
        return Value();
      });
  table.add("SUBTITLE", {"namearm", "authors"}, "the working background with the workstation and authors' lines",
            [](RoutineArgs& a) {
              SUBTITLE(a.text("namearm", op::kPadC), a.text("authors", op::kPadC));
              return Value();
            });
}

}  // namespace quern
