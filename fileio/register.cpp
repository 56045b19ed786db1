// The routines of module FILEIO by their system names.
#include <limits>

#include "fileio/fileio.h"
#include "platform/core/number.h"
#include "platform/runtime/runtime.h"

namespace quern {
namespace {

// A handle that is no number, or no whole number a handle can be, reaches no
// file: the routines answer as for a closed one.
int handleArg(const RoutineArgs& a) {
  const Value& h = a["handle"];
  return h.isNumber() ? static_cast<int>(boundedWhole(h.num(), -1, std::numeric_limits<int>::max())) : -1;
}

// The count of lines or the window: NIL or another kind takes the default.
long countArg(const Value& v, long fallback) {
  return v.isNumber() ? static_cast<long>(boundedWhole(v.num(), 0, std::numeric_limits<long>::max())) : fallback;
}

Value whole(int64_t v) { return Value::num(static_cast<double>(v)); }

}  // namespace

void registerFileioRoutines(RoutineTable& table) {
  table.beginModule("FILEIO");
  table.add("FOPEN", {"file"}, "opens a file for reading, the handle or -1",
            [](RoutineArgs& a) { return Value::fixed(FOPEN(files(), a.text("file", op::kFopen))); });
  table.add("FCLOSE", {"handle"}, "closes a handle",
            [](RoutineArgs& a) { return Value(FCLOSE(files(), a.integer("handle", op::kFclose))); });
  table.add("FEOF", {"handle"}, "whether the position is at the end of the file",
            [](RoutineArgs& a) { return Value(FEOF(files(), handleArg(a))); });
  table.add("FREADLN", {"handle", "[lines]", "[window]", "[delimiter]"}, "reads lines from the position",
            [](RoutineArgs& a) {
              ReadLineOptions o;
              o.count = countArg(a["lines"], o.count);
              o.window = countArg(a["window"], o.window);
              if (a["delimiter"].isText()) o.delimiter = a["delimiter"].text();
              if (o.delimiter.empty()) argumentError(op::kFreadln);
              return Value(FREADLN(files(), handleArg(a), o));
            });
  table.add("FILEPOS", {"handle"}, "the position in the file",
            [](RoutineArgs& a) { return whole(FILEPOS(files(), handleArg(a))); });
  table.add("FILESIZE", {"handle"}, "the size of the file",
            [](RoutineArgs& a) { return whole(FILESIZE(files(), handleArg(a))); });
  table.add("FILETOP", {"handle"}, "moves to the start of the file",
            [](RoutineArgs& a) { return whole(FILETOP(files(), handleArg(a))); });
  table.add("FILEBOTTOM", {"handle"}, "moves to the end of the file",
            [](RoutineArgs& a) { return whole(FILEBOTTOM(files(), handleArg(a))); });
  table.add("FWRITELN", {"handle", "text"}, "writes a text and a line end",
            [](RoutineArgs& a) { return whole(FWRITELN(files(), handleArg(a), a.text("text", op::kFwriteln))); });
}

}  // namespace quern
