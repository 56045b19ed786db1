// The working files of a rewrite of a table and its memo file: the new memo
// file under the shared name "$$$$$$$$.FPT" and the new table
// "<table>.qrn-new", each locked from its creation and given the old file's
// permissions and lease (OpenTable::prepareNewFile). Removed unless kept.
#pragma once

#include <optional>

#include "platform/table/open_table.h"
#include "platform/table/rewrite/replace.h"

namespace quern::table {

class WorkingFiles {
 public:
  // Makes both; the first refusal (the intent record's name taken, the shared
  // name another's, a creation refused) is the answer and leaves none behind.
  Status make(OpenTable& t);
  ScratchFile& memo() { return *memo_; }
  ScratchFile& table() { return *table_; }

 private:
  std::optional<ScratchFile> memo_;
  std::optional<ScratchFile> table_;
};

}  // namespace quern::table
