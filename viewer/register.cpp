/*
 * Makes the viewer commands callable by name from the routine table. Each entry pairs a parameter
 * list and a description with a small function that takes the arguments out of RoutineArgs,
 * converts them and calls the C++ routine with the runtime's files(). The helpers settle how
 * lenient that conversion is: TVIEW turns unsuitable values into 0 or an empty name, while the
 * framed viewers pass missing ones on as absent. Commands without a result return an empty Value.
 */
#include "platform/runtime/runtime.h"
#include "viewer/viewer.h"
#include "windows/windows.h"

namespace quern {
namespace {

// A number argument of TVIEW: anything else counts as 0.
long numberOrZero(const RoutineArgs& a, std::string_view name) {
  // The type is tested first, so whole() is reached only with a number. An attribute of 0 makes
  // TVIEW use its own default colour.
  return a[name].isNumber() ? a.whole(name, op::kTview) : 0;
}

// An optional text: NIL or an empty text takes the routine's default.
std::optional<std::string> optionalText(const RoutineArgs& a, std::string_view name, std::string_view operation) {
  if (isEmpty(a[name])) return std::nullopt;
  return a.text(name, operation);
}

// The frame's top, left, bottom, right, title and colour.
ViewFrame frameOf(const RoutineArgs& a, std::string_view operation) {
  // A missing edge stays absent instead of becoming 0, because the defaults differ: TEXTVIEW
  // starts at row 1, VIEWTEXT at row 0.
  ViewFrame f;
  f.top = a.optionalInteger("top", operation);
  f.left = a.optionalInteger("left", operation);
  f.bottom = a.optionalInteger("bottom", operation);
  f.right = a.optionalInteger("right", operation);
  f.title = optionalText(a, "title", operation);
  f.colour = optionalText(a, "colour", operation);
  return f;
}

Value listOf(const std::vector<std::string>& texts) {
  ValueList items;
  for (const auto& t : texts) items.emplace_back(t);
  return Value::makeList(std::move(items));
}

}  // namespace

void registerViewerRoutines(RoutineTable& table) {
  table.beginModule("VIEWER");
  table.add("TVIEW", {"name", "top", "left", "bottom", "right", "attribute"},
            "the fast viewer: a text file of any size in a rectangle", [](RoutineArgs& a) {
              // A name that is not text becomes an empty one, and TVIEW returns quietly if the
              // file cannot be opened.
              const std::string name = a["name"].isText() ? a["name"].text() : std::string();
              TVIEW(files(), name, numberOrZero(a, "top"), numberOrZero(a, "left"), numberOrZero(a, "bottom"),
                    numberOrZero(a, "right"), numberOrZero(a, "attribute"));
              return Value();
            });
  table.add("FILELIST", {"mask", "[withExtension]"}, "the names of the files matching a mask, unsorted",
            [](RoutineArgs& a) {
              // NIL is checked before the conversion, so leaving the argument out means names
              // without extensions.
              const bool full = !a["withExtension"].isNil() && a.logical("withExtension", op::kFileList);
              return listOf(FILELIST(files(), a.text("mask", op::kFileList), full));
            });
  table.add("GETFILE", {"top", "left", "bottom", "right", "mask", "withExtension", "title"},
            "picks one of the files matching a mask from a sorted framed menu; \"\" when none or left",
            [](RoutineArgs& a) {
              return Value(GETFILE(files(), a.integer("top", op::kGetFile), a.integer("left", op::kGetFile),
                                   a.integer("bottom", op::kGetFile), a.integer("right", op::kGetFile),
                                   a.text("mask", op::kGetFile), a.logical("withExtension", op::kGetFile),
                                   a.text("title", op::kGetFile)));
            });
  table.add("TEXTVIEW", {"name", "[spare]", "[top]", "left", "bottom", "right", "[title]", "[colour]"},
            "a text file of any size in a blue window through TVIEW", [](RoutineArgs& a) {
              // The "[spare]" argument holds a place in the call and is not read.
              TEXTVIEW(files(), a.text("name", op::kTextView), frameOf(a, op::kTextView));
              return Value();
            });
  table.add("VIEWTEXT", {"name", "[top]", "left", "bottom", "right", "[title]", "[colour]"},
            "the first 64,000 bytes of a text file in a frame with a help line, through the memo viewer",
            [](RoutineArgs& a) {
              // Tested before the frame is read, so with an empty name the other arguments are not
              // even checked.
              if (isEmpty(a["name"])) return Value();
              VIEWTEXT(files(), a.text("name", op::kViewText), frameOf(a, op::kViewText));
              return Value();
            });
}

}  // namespace quern
