// Closing a file's last handle frees its blocks, and where the file system
// tells the device at once (ext4 mounted with discard) that waits for the
// device: the host's replaced files are closed on a worker thread while the
// run goes on, a few at a time, and the run waits for them before it ends.
#pragma once

#include <cstddef>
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

}  // namespace quern
