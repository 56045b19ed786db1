#include "platform/host/background_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace quern {
namespace {

// One thread doing a kind of job in the order handed over. A process made by
// fork has no worker (nor a lock it can trust): its jobs are done at once.
template <class Job>
struct Worker {
  std::mutex m;
  std::condition_variable changed;
  std::deque<Job> queue;
  size_t open = 0;  // handed over and not yet done (queued or being done)
  const pid_t owner = ::getpid();
  bool running = false;  // no thread could be had: jobs are done at once

  Worker() {
    try {
      std::thread([this] { doQueued(); }).detach();
      running = true;
    } catch (const std::system_error&) {
    }
  }

  void doQueued() {
    std::unique_lock lock(m);
    for (;;) {
      changed.wait(lock, [this] { return !queue.empty(); });
      Job job = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      job.run();
      lock.lock();
      --open;
      changed.notify_all();
    }
  }

  bool here() const { return running && ::getpid() == owner; }

  // Queues the job, or does it at once where there is no worker; waits while `bound` are not yet done.
  void handOver(Job job, size_t bound) {
    if (!here()) {
      job.run();
      return;
    }
    std::unique_lock lock(m);
    changed.wait(lock, [this, bound] { return open < bound; });
    ++open;
    queue.push_back(std::move(job));
    changed.notify_all();
  }
};

struct Close {
  std::unique_ptr<File> file;
  void run() { file.reset(); }
};

struct Writeback {
  int fd;
  uint64_t offset, n;
  std::atomic<int>* pending;
  void run() {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
#endif
    --*pending;
  }
};

// Never destroyed: the detached workers still wait on them after the end of main.
std::atomic<Worker<Close>*> closerStarted{nullptr};
Worker<Close>& closer() {
  static auto* w = new Worker<Close>;
  closerStarted = w;
  return *w;
}
Worker<Writeback>& writer() {
  static auto* w = new Worker<Writeback>;
  return *w;
}

// At most this many waiting: a run that writes faster than the requests go
// out waits here rather than queueing without end.
constexpr size_t kMaxWritebacks = 256;

}  // namespace

void closeInBackground(std::unique_ptr<File> file) { closer().handOver({std::move(file)}, kMaxClosing); }

bool finishBackgroundCloses() {
  Worker<Close>* w = closerStarted.load();
  if (w == nullptr || !w->here()) return false;
  std::unique_lock lock(w->m);
  if (w->open == 0) return false;
  w->changed.wait(lock, [w] { return w->open == 0; });
  return true;
}

void startWritebackInBackground(int fd, uint64_t offset, uint64_t n, std::atomic<int>& pending) {
  ++pending;
  writer().handOver({fd, offset, n, &pending}, kMaxWritebacks);
}

void waitForWritebacks(const std::atomic<int>& pending) {
  if (pending.load() == 0) return;
  Worker<Writeback>& w = writer();
  std::unique_lock lock(w.m);
  w.changed.wait(lock, [&pending] { return pending.load() == 0; });
}

}  // namespace quern
