#include "demo/routines.h"

#include <chrono>
#include <thread>

#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/date.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/memvars.h"
#include "platform/speaker.h"

#if QUERN_HAVE_FILEIO
#include "fileio/fileio.h"
#endif
#if QUERN_HAVE_STRINGS
#include "strings/strings.h"
#endif
#if QUERN_HAVE_PACKER
#include "packer/packer.h"
#endif

namespace quern::demo {
namespace {

double numberArg(const std::vector<Value>& args, size_t i, const char* operation) {
  const Value& v = arg(args, i);
  if (!v.isNumber()) argumentError(operation);
  return v.num();
}

const std::string& textArg(const std::vector<Value>& args, size_t i, const char* operation) {
  const Value& v = arg(args, i);
  if (!v.isText()) argumentError(operation);
  return v.text();
}

// INKEY(n): n absent, a look; 0, a wait; more, a look repeated for n seconds.
Value inkey(const std::vector<Value>& args) {
  const Value& n = arg(args, 0);
  if (n.isNil()) return Value::fixed(keyboard().look());
  if (!n.isNumber()) argumentError("INKEY");
  if (n.num() <= 0) return Value::fixed(keyboard().wait());
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(n.num() * 1000));
  for (;;) {
    if (int k = keyboard().look()) return Value::fixed(k);
    if (std::chrono::steady_clock::now() >= until) return Value::fixed(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

void registerConsoleRoutines(RoutineTable& table) {
  table.add("SETCOLOR", [](std::vector<Value>& a) {
    const Value& s = arg(a, 0);
    if (s.isNil()) return Value(console().colorText());
    if (!s.isText()) argumentError("SETCOLOR");
    return Value(console().setColor(s.text()));
  });
  table.add("SAYAT", [](std::vector<Value>& a) {
    int row = static_cast<int>(numberArg(a, 0, "SAYAT"));
    int col = static_cast<int>(numberArg(a, 1, "SAYAT"));
    console().writeAt(row, col, displayValue(arg(a, 2)));
    return Value();
  });
  table.add("STOD", [](std::vector<Value>& a) { return Value(dateFromDtos(textArg(a, 0, "STOD"))); });
  // Read-only whatever the caller asks: the demo reads files, it never changes them.
  table.add("FOPEN", [](std::vector<Value>& a) {
    return Value::fixed(files().open(textArg(a, 0, "FOPEN"), DosFiles::kRead));
  });
  table.add("FCLOSE", [](std::vector<Value>& a) {
    return Value(files().close(static_cast<int>(numberArg(a, 0, "FCLOSE"))));
  });
  table.add("INKEY", [](std::vector<Value>& a) { return inkey(a); });
  table.add("LASTKEY", [](std::vector<Value>&) { return Value::fixed(keyboard().last()); });
  table.add("TONE", [](std::vector<Value>& a) {
    speaker().tone(numberArg(a, 0, "TONE"), arg(a, 1).isNil() ? 1 : numberArg(a, 1, "TONE"));
    return Value();
  });
  // The memo viewer's key routine: 0 leaves every key to the viewer.
  table.add("MemoUDF", [](std::vector<Value>&) { return Value::fixed(0); });
}

void registerAllRoutines(RoutineTable& table) {
  registerConsoleRoutines(table);
#if QUERN_HAVE_FILEIO
  registerFileioRoutines(table);
#endif
#if QUERN_HAVE_STRINGS
  registerStringRoutines(table);
#endif
#if QUERN_HAVE_PACKER
  registerPackerRoutines(table);
#endif
}

void defineApplicationPublics() {
  Memvars& vars = memvars();
  vars.declarePublic("ROWMSG", Value::fixed(24));
  vars.declarePublic("MSGCOLOR", Value("W+/B"));
  vars.declarePublic("WARNCOLOR", Value("W+/R,N/W"));
  vars.declarePublic("MAINFON", Value("W/B"));
  vars.declarePublic("COLOR1", Value("W+/B,N/W"));
  ValueList months;
  for (const char* m : {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь", "октябрь",
                        "ноябрь", "декабрь"})
    months.emplace_back(cp(m));
  vars.declarePublic("MONTHES", Value::makeList(std::move(months)));
}

}  // namespace quern::demo
