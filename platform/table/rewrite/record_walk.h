// The one walk over a table's records that every rewrite, check and plan makes:
// in record-number order, as many whole records at a time as the reading window
// holds, seen where they were read (no copy).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/table/dbf_header.h"
#include "platform/table/format.h"
#include "platform/table/rewrite/stream_io.h"

namespace quern::table {

// Records from index `from` to the last: `chunk(records, first, n)` sees n of
// them from index `first` and returns false to stop the walk. A read error
// ends it with that status.
template <class Chunk>
Status walkRecords(Reader& in, const dbf::Header& h, uint64_t from, Chunk&& chunk) {
  const uint32_t rl = h.recordLength;
  const uint64_t per = std::max<uint64_t>(1, in.capacity() / rl);
  for (uint64_t i = from; i < h.count; i += per) {
    const uint64_t n = std::min<uint64_t>(per, h.count - i);
    const uint8_t* p = nullptr;
    if (Status s = in.view(h.headerLength + i * rl, static_cast<size_t>(n * rl), &p); !s) return s;
    if (!chunk(p, i, n)) break;
  }
  return Status::ok();
}

// The index of the first of n records at `p` that is marked as deleted, n when none is.
inline uint64_t firstDeletedIn(const uint8_t* p, uint64_t n, uint32_t recordLength) {
  for (uint64_t j = 0; j < n; ++j)
    if (p[j * recordLength] == dbf::kDeleted) return j;
  return n;
}

}  // namespace quern::table
