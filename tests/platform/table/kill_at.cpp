// Preloaded into quern-pack by the kill test: counts the calls that change
// files (pwrite, ftruncate, fsync, fdatasync, rename, renameat, renameat2,
// unlink, unlinkat) and, when QUERN_KILL_AT=N, kills the process with SIGKILL
// just before the N-th one, so
// the instant is chosen by the program's own progress and not by a clock.
// With QUERN_KILL_COUNT=FILE the count is written there at exit.
#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

long calls = 0;
long killAt = 0;

__attribute__((constructor)) void start() {
  if (const char* at = std::getenv("QUERN_KILL_AT")) killAt = std::atol(at);
}

__attribute__((destructor)) void finish() {
  if (const char* file = std::getenv("QUERN_KILL_COUNT")) {
    if (FILE* f = std::fopen(file, "w")) {
      std::fprintf(f, "%ld\n", calls);
      std::fclose(f);
    }
  }
}

void counted() {
  if (++calls == killAt) ::kill(::getpid(), SIGKILL);
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  counted();
  return real(fd, buf, n, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
  static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  counted();
  return real(fd, buf, n, offset);
}
int ftruncate(int fd, off_t length) {
  static auto real = next<int (*)(int, off_t)>("ftruncate");
  counted();
  return real(fd, length);
}
int fsync(int fd) {
  static auto real = next<int (*)(int)>("fsync");
  counted();
  return real(fd);
}
int fdatasync(int fd) {
  static auto real = next<int (*)(int)>("fdatasync");
  counted();
  return real(fd);
}
int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  counted();
  return real(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  counted();
  return real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  static auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  counted();
  return real(fromDir, from, toDir, to, flags);
}
int unlink(const char* path) {
  static auto real = next<int (*)(const char*)>("unlink");
  counted();
  return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
  static auto real = next<int (*)(int, const char*, int)>("unlinkat");
  counted();
  return real(dir, path, flags);
}

}  // extern "C"
