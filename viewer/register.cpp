#include "viewer/viewer.h"

namespace quern {
namespace {

// A number argument of TVIEW: anything else counts as 0.
long numberOrZero(const std::vector<Value>& a, size_t i) {
  return arg(a, i).isNumber() ? wholeArg(a, i, "TVIEW") : 0;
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
}

}  // namespace quern
