/*
 * Creates the two locked files a rewrite fills and begins the memo file with a header holding only
 * the work marker, which stays until the switch writes the final header over it.
 */
#include "platform/table/rewrite/working_files.h"

#include <cstring>

#include "platform/table/format.h"
#include "platform/table/rewrite/operations.h"
#include "platform/table/rewrite/stream_io.h"

namespace quern::table {

Status WorkingFiles::make(OpenTable& t) {
  const WorkNames& names = t.names;
  if (Status s = intentNameFree(t.env, names); !s) return s;
  // The new memo file carries the shared name while it is written.
  std::unique_ptr<File> f;
  if (Status s = acquireSharedTemp(*names.folder, &f); !s) return s;
  memo_.emplace(names.folder, kSharedMemoTemp, std::move(f));
  if (Status s = createScratch(*names.folder, names.newTable(), &f); !s) {
    // Dropping the memo's ScratchFile here gives the shared name back, since the table file could
    // not be made.
    memo_.reset();
    return s;
  }
  table_.emplace(names.folder, names.newTable(), std::move(f));
  t.prepareNewFile(memo_->file(), t.memoPath);
  t.prepareNewFile(table_->file(), t.tablePath);
  return Status::ok();
}

Status startSharedTemp(Writer& memoOut, uint32_t blockSize) {
  uint8_t head[fpt::kHeaderSize] = {};
  std::memcpy(head + fpt::kOffWorkMarker, fpt::kWorkMarker, sizeof fpt::kWorkMarker);
  if (Status s = memoOut.append(head, sizeof head); !s) return s;
  // The header bytes are already appended, so only the rest up to the first block is zeroed; the
  // unsigned subtraction needs that block to start at or past the header's end.
  return memoOut.zeros(fpt::firstBlock(blockSize) * blockSize - fpt::kHeaderSize);
}

Status createScratch(Folder& dir, const std::string& name, std::unique_ptr<File>* f) {
  if (Status s = createWorkingFile(dir, name, f); !s) return s;
  return (*f)->lock();
}

}  // namespace quern::table
