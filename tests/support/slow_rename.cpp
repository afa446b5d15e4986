// A stand-in for rename(2) that waits SLOW_RENAME_MS milliseconds before
// each rename, preloaded (LD_PRELOAD) into a program by the tests that need
// its renames to take long: a build's install then stands long enough
// between two renames to be read or killed there. Built only with the tests.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

extern "C" int rename(const char *from, const char *to) {
  using rename_call = int (*)(const char *, const char *);
  static rename_call real = reinterpret_cast<rename_call>(dlsym(RTLD_NEXT, "rename"));
  if (const char *pause = std::getenv("SLOW_RENAME_MS")) {
    long ms = std::strtol(pause, nullptr, 10);
    timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(from, to);
}
