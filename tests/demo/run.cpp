/*
 * Starts a program with its output and error streams on two pipes and gathers both, along with its
 * exit code, run time and peak memory. The parent polls the two pipes together, so a child that
 * fills one while the other is quiet does not block. Whenever the pipes are quiet it checks
 * whether the child has ended.
 */
#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace quern::test {

Outcome run(const std::vector<std::string>& argv, const std::string& folder, int limitSeconds) {
  int out[2], err[2];
  // Without pipes the caller gets the default Outcome, whose code is -1.
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // Code 127 stands for a folder that cannot be entered as well as for a program that cannot be
    // executed.
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its write ends, or its reads would never see the end of the streams.
  close(out[1]);
  close(err[1]);
  Outcome r;
  // Read until the child has exited and its pipes are drained. A daemon it
  // leaves behind (the tmux server) may keep the pipes open, so the child's
  // exit, not the pipes' end, ends the wait.
  int status = 0;
  rusage usage{};
  bool exited = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  for (;;) {
    // While `exited` is false the child has not been reaped, so its pid cannot belong to another
    // process yet.
    if (!exited && std::chrono::steady_clock::now() > deadline)
      kill(pid, SIGKILL);  // a hung child fails, not hangs, the test
    // After the exit the timeout is 0: what is still in the pipes is read, and the first quiet
    // poll ends the loop.
    int ready = poll(fds, 2, exited ? 0 : 20);
    if (ready > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          close(fds[i].fd);
          // poll skips a negative descriptor, so the finished stream no longer wakes the loop.
          fds[i].fd = -1;
        } else {
          (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        }
      }
      continue;
    }
    if (exited || (fds[0].fd < 0 && fds[1].fd < 0)) break;
    exited = wait4(pid, &status, WNOHANG, &usage) == pid;
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  // Both streams can end before the exit is noticed; the status and usage are then collected here.
  if (!exited) wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  r.maxResidentKb = usage.ru_maxrss;
  // A child ended by SIGKILL, signal 9, gives 137.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Outcome demo(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QUERN_DEMO};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

}  // namespace quern::test
