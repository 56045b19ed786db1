#include "platform/host/background_close.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace quern {
namespace {

struct Worker {
  std::mutex m;
  std::condition_variable changed;
  std::deque<std::unique_ptr<File>> queue;
  size_t open = 0;  // handed over and not yet closed (queued or being closed)
  const pid_t owner = ::getpid();
  bool running = false;  // no thread could be had: files are closed at once

  Worker() {
    try {
      std::thread([this] { closeQueued(); }).detach();
      running = true;
    } catch (const std::system_error&) {
    }
  }

  void closeQueued() {
    std::unique_lock lock(m);
    for (;;) {
      changed.wait(lock, [this] { return !queue.empty(); });
      std::unique_ptr<File> file = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      file.reset();
      lock.lock();
      --open;
      changed.notify_all();
    }
  }
};

std::atomic<Worker*> started{nullptr};

// Never destroyed: the detached worker still waits on it after the end of main.
Worker& worker() {
  static auto* w = new Worker;
  started = w;
  return *w;
}

}  // namespace

void closeInBackground(std::unique_ptr<File> file) {
  Worker& w = worker();
  // A child made by fork has no worker (nor a lock it can trust): it closes at once.
  if (!w.running || ::getpid() != w.owner) {
    file.reset();
    return;
  }
  std::unique_lock lock(w.m);
  w.changed.wait(lock, [&w] { return w.open < kMaxClosing; });
  ++w.open;
  w.queue.push_back(std::move(file));
  w.changed.notify_all();
}

bool finishBackgroundCloses() {
  Worker* w = started.load();
  if (w == nullptr || ::getpid() != w->owner) return false;
  std::unique_lock lock(w->m);
  if (w->open == 0) return false;
  w->changed.wait(lock, [w] { return w->open == 0; });
  return true;
}

}  // namespace quern
