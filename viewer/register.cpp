#include "windows/windows.h"
#include "viewer/viewer.h"

namespace quern {
namespace {

// A number argument of TVIEW: anything else counts as 0.
long numberOrZero(const std::vector<Value>& a, size_t i) {
  return arg(a, i).isNumber() ? wholeArg(a, i, "TVIEW") : 0;
}

// An optional text: NIL or an empty text takes the routine's default.
std::optional<std::string> optionalText(const std::vector<Value>& a, size_t i, std::string_view operation) {
  if (isEmpty(arg(a, i))) return std::nullopt;
  return textArg(a, i, operation);
}

// Top, left, bottom, right, title and colour from argument `first` on.
ViewFrame frameOf(const std::vector<Value>& a, size_t first, std::string_view operation) {
  ViewFrame f;
  f.top = optionalIntArg(a, first, operation);
  f.left = optionalIntArg(a, first + 1, operation);
  f.bottom = optionalIntArg(a, first + 2, operation);
  f.right = optionalIntArg(a, first + 3, operation);
  f.title = optionalText(a, first + 4, operation);
  f.color = optionalText(a, first + 5, operation);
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
  table.add("TVIEW", "name, top, left, bottom, right, attribute", "the fast viewer: a text file of any size in a rectangle",
            [](std::vector<Value>& a) {
              const std::string name = arg(a, 0).isText() ? arg(a, 0).text() : std::string();
              TVIEW(files(), name, numberOrZero(a, 1), numberOrZero(a, 2), numberOrZero(a, 3), numberOrZero(a, 4),
                    numberOrZero(a, 5));
              return Value();
            });
  table.add("FILELIST", "mask[, withExtension]", "the names of the files matching a mask, unsorted",
            [](std::vector<Value>& a) {
              const bool full = !arg(a, 1).isNil() && logicalArg(a, 1, "FILELIST");
              return listOf(FILELIST(files(), textArg(a, 0, "FILELIST"), full));
            });
  table.add("GETFILE", "top, left, bottom, right, mask, withExtension, title",
            "picks one of the files matching a mask from a sorted framed menu; \"\" when none or left",
            [](std::vector<Value>& a) {
              return Value(GETFILE(files(), intArg(a, 0, "GETFILE"), intArg(a, 1, "GETFILE"),
                                   intArg(a, 2, "GETFILE"), intArg(a, 3, "GETFILE"), textArg(a, 4, "GETFILE"),
                                   logicalArg(a, 5, "GETFILE"), textArg(a, 6, "GETFILE")));
            });
  table.add("TEXTVIEW", "name[, spare[, top, left, bottom, right[, title[, colour]]]]",
            "a text file of any size in a blue window through TVIEW", [](std::vector<Value>& a) {
              TEXTVIEW(files(), textArg(a, 0, "TEXTVIEW"), frameOf(a, 2, "TEXTVIEW"));
              return Value();
            });
  table.add("VIEWTEXT", "name[, top, left, bottom, right[, title[, colour]]]",
            "the first 64,000 bytes of a text file in a frame with a help line, through the memo viewer",
            [](std::vector<Value>& a) {
              if (isEmpty(arg(a, 0))) return Value();
              VIEWTEXT(files(), textArg(a, 0, "VIEWTEXT"), frameOf(a, 1, "VIEWTEXT"));
              return Value();
            });
}

}  // namespace quern
