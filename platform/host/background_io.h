// Work on files that the run need not wait for where it asks, done on worker
// threads while the run goes on; the run waits for it before it ends.
//  - Closing a file's last handle frees its blocks, and where the file system
//    tells the device at once (ext4 mounted with discard) that waits for the
//    device: the host's replaced files are closed there, with at most
//    kMaxClosing handed over and not yet closed.
//  - Starting the writeback of what was written (sync_file_range) builds and
//    sends the device's requests on the caller's thread: a small table's new
//    files are sent beside the pass of the next table.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/host/env.h"

namespace quern {

// A batch of switches hands over three files a table (the replaced table and
// memo file, the removed intent record; quern-pack switches 32 tables
// together): the run goes on with the next tables while they close, instead
// of waiting for each close in turn.
inline constexpr size_t kMaxClosing = 104;

// Hands the file to the worker; waits while it still has kMaxClosing files to close.
void closeInBackground(std::unique_ptr<File> file);
// Waits until every file handed over is closed; true when one still had to be.
bool finishBackgroundCloses();

// Starts the writeback of n bytes from `offset` of the open descriptor `fd`
// on a worker, counted in `pending` until it has been sent. The descriptor
// stays open until waitForWritebacks(pending) has returned.
void startWritebackInBackground(int fd, uint64_t offset, uint64_t n, std::atomic<int>& pending);
void waitForWritebacks(const std::atomic<int>& pending);

}  // namespace quern
