// Switches of several tables' files made durable together. Each table keeps
// its own intent record and the order of its own durable events, as one
// switch makes them (replace.h): the new files and their names durable, the
// memo file's marker cleared and both files durable, the intent durable, the
// renames, the renames durable, the intent removed, that removal durable. The
// switches go through those stages side by side, and each barrier between two
// stages is one sync of every folder the batch touches: a crash at any moment
// leaves each table in a state its own recovery handles. Inside a stage each
// step is taken by every table before the next (every new table synced, then
// every memo file's marker cleared, ...): on a file system with one journal
// the first sync of a step commits what the others' syncs wait for. One
// switch is a batch of one, step for step.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/table/failure.h"
#include "platform/table/format.h"
#include "platform/table/open_table.h"
#include "platform/table/rewrite/working_files.h"

namespace quern::table {

// A table whose new files are written, the new memo file already off the
// shared name (under WorkNames::newMemo) with its work marker still in place.
struct PendingSwitch {
  PendingSwitch(OpenTable& owner, ScratchFile& tableNew, ScratchFile& memoNew)
      : t(owner),
        newMemo(std::make_unique<ScratchFile>(t.names.folder, memoNew.name(), memoNew.keep())),
        newTable(std::make_unique<ScratchFile>(t.names.folder, tableNew.name(), tableNew.keep())) {}
  OpenTable& t;
  // Declared in this order so that a switch that goes no further removes the
  // new table first, as the working files of a single switch go.
  std::unique_ptr<ScratchFile> newMemo;
  std::unique_ptr<ScratchFile> newTable;
  std::vector<uint8_t> headerBytes;
  uint64_t tableSize = 0;
  fpt::Header memoHeader;
  uint64_t memoSize = 0;
  std::vector<Move> moves;
};

// The switches that wait to be made together, in the order their tables were closed.
struct SwitchQueue {
  std::vector<std::unique_ptr<PendingSwitch>> batch;
};

struct SwitchAnswer {
  Failure failure;  // as switchToNewFiles has it
  // Not begun since a switch before it failed: nothing after a failure goes
  // past its point of no return before that failure is told; the table's
  // work is to be done again.
  bool heldBack = false;
};

// Carries out every switch of `batch`, in its order. A switch that stands (or
// is decided: the next open completes it) leaves its table using the new
// files; one that went no further leaves the old files and, once the batch
// is gone, removes the new ones.
std::vector<SwitchAnswer> switchTogether(std::vector<std::unique_ptr<PendingSwitch>>& batch);

}  // namespace quern::table
