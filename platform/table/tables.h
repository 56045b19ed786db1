// The table engine "DBFQRN": DBF tables with FPT memo files, in 255 work areas.
// This header is the engine's whole promise to its callers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/settings.h"
#include "platform/core/value.h"
#include "platform/host/env.h"
#include "platform/table/observers.h"

namespace quern {

class PlanEnv;

struct OpenRequest {
  std::string name{};            // DOS-style table name; ".DBF" is added when it has no extension
  std::string alias{};           // empty: the table's base name, upper-cased
  std::string driver{};          // empty: the default driver "DBFQRN"
  bool newArea = true;           // open in the lowest free work area
  std::optional<bool> shared{};  // not given: the EXCLUSIVE setting decides
  bool readOnly = false;
};

// A memo compaction's options, all optional.
struct MemoPackOptions {
  std::optional<int> blockSize;                     // kept only when 16..1024 and a multiple of 16
  std::function<void(long recordNumber)> progress;  // called every `step` records
  long step = 0;
};

class Tables {
 public:
  static constexpr int kAreas = 255;

  // Tables read and written through `env`, under the DELETED and EXCLUSIVE
  // switches of `settings`; warning lines go to `warnings`.
  Tables(Env& env, const Settings& settings, WarningSink& warnings = errorOutputWarnings());
  // A dry run: nothing is written. The tables are read through `plan`; a pack
  // and the memo compactions find the sizes of the files they would leave and
  // record them there, and a table packed so shows only its live records.
  // Everything else (locks, refusals, notes, errors) is as in a real run.
  Tables(PlanEnv& plan, const Settings& settings, WarningSink& warnings = errorOutputWarnings());
  ~Tables();  // closes every area
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // Opens a table. Errors go to the default error handling (open errors 1001 for
  // the table, 1002 for its memo file, with retry and default allowed; a table in
  // use by another process gives DOS error 32, which fails quietly). Returns false
  // when the open failed; the chosen work area is then left empty.
  bool use(const OpenRequest& request);
  // Removes the records marked as deleted. Nothing happens in an empty area.
  // The pack is only recorded: the work is done when the area settles,
  // together with the compactions around it, with the same result.
  void pack();
  // Rewrites the memo file with only the memos that records refer to. Without
  // a progress routine the compaction is recorded and carried out with the
  // table's other work when the area settles; its result is found at once by
  // reading (false for references that lead nowhere, with a line on the error
  // output, as when the copy is made at once). With one it is done at once.
  bool memoPack(const MemoPackOptions& options = {});
  // The same compaction for a caller that does not need its answer: recorded
  // without reading anything now. A compaction that cannot be made writes its
  // line on the error output when the area settles, and the memo file stays.
  void memoPackLater(const MemoPackOptions& options = {});
  // Carries out the work recorded in the current area now. Every observation
  // of an area (navigation, a field, the record count, close, closeAll)
  // settles it first, so callers need this only where the work itself must
  // happen at that point (to time it, or to measure the files).
  void settle();
  void close();  // the current area; nothing happens when it is empty
  void closeAll();

  // Lets the switches to new files of up to `most` tables closed from now on
  // wait, to be made together: their flushes are shared, and each table keeps
  // the crash safety of its own switch. A waiting table keeps its files and
  // leases until then. 0 (the default): every close switches at once.
  void groupSwitches(size_t most);
  // Runs `then` once every switch waiting now is made (at once when none waits).
  void afterSwitches(std::function<void()> then);
  // Makes the waiting switches now, in the order of the closes: each table's
  // failure meets the error handling as its close would have met it, and
  // what waited for it runs after it. The areas' own warnings and errors,
  // opening a waiting table again and closeAll() come after this.
  void finishSwitches();
  // The same when the table `name` (as use() takes it) is one of them: its
  // files are then the new ones, to measure or to open.
  void finishSwitchesOf(std::string_view name);

  bool select(std::string_view alias);  // false when no area has that alias
  void selectArea(int area);            // 1..255; 0 selects the lowest free area
  int currentArea() const;
  bool isOpen() const;  // a table is open in the current area

  // Each observation first carries out the area's due work.
  void goTop();
  void skip(long count = 1);
  bool eof();  // true at once for an empty table or an empty area
  long recordNumber();
  long recordCount();
  bool deleted();  // the current record is marked as deleted

  // The value of a field of the current record of the area with that alias:
  // texts for C (and memo contents for M), numbers, dates, logicals. NIL when
  // the alias or the field is unknown.
  Value field(std::string_view alias, std::string_view fieldName);
  Value field(std::string_view fieldName);  // in the current area

  // Whether a table was passed over since these areas were made because
  // another program had it in use: an open refused, a rewrite abandoned.
  bool passedOverInUse() const;
  // Whether packing the table `name` would move records (some are marked as
  // deleted), found by reading its file alone, without opening it in an area;
  // false when it cannot be read as a table.
  bool packWouldMoveRecords(std::string_view name);

  // A progress observer for long work (the packer's progress line).
  void setProgressObserver(ProgressObserver observer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quern
