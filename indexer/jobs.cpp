// Worker count of a build.
#include "indexer/jobs.h"

#include <pthread.h>
#include <sched.h>

#include <thread>

namespace {

int jobs_of_build = 1;

constexpr int LARGEST_TAKEN = 1000000;  // digits beyond this are still a count, held at the top

}  // namespace

int build_jobs() { return jobs_of_build; }

void set_build_jobs(int jobs) { jobs_of_build = jobs; }

int usable_build_cores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // The call fails when the kernel's CPU mask is larger than cpu_set_t; the build then counts one
  // core.
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  int count = CPU_COUNT(&cores);
  return count < 1 ? 1 : count;
}

int most_build_jobs() {
  int cores = usable_build_cores();
  return cores > FEWEST_MOST_BUILD_JOBS ? cores : FEWEST_MOST_BUILD_JOBS;
}

int default_build_jobs() {
  int cores = usable_build_cores();
  return cores < DEFAULT_BUILD_JOBS_CAP ? cores : DEFAULT_BUILD_JOBS_CAP;
}

bool parse_build_jobs(const char *text, int *jobs) {
  if (text == nullptr || *text == '\0') return false;
  long value = 0;
  for (const char *c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    // From 1000000 on, further digits are checked but no longer added, so VALUE stays at most
    // 9999999 and cannot overflow: "123456789" is held at 1234567.
    if (value < LARGEST_TAKEN) value = value * 10 + (*c - '0');
  }
  // Catches "0" and "000"; *JOBS is left untouched on every false return.
  if (value < 1) return false;
  int most = most_build_jobs();
  *jobs = value < most ? static_cast<int>(value) : most;
  return true;
}

void size_build_threads() {
  // The static's initialiser runs once, even with several callers at once, and a failure is not
  // retried.
  static const bool sized = [] {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // std::thread takes no stack size, so the process-wide default is changed instead.
    bool done = pthread_attr_setstacksize(&attributes, BUILD_THREAD_STACK) == 0 &&
                pthread_setattr_default_np(&attributes) == 0;
    pthread_attr_destroy(&attributes);
    return done;
  }();
  (void)sized;
}

void block_caught_signals(sigset_t *previous) {
  sigset_t caught;
  sigemptyset(&caught);
  for (int signal_number : CAUGHT_SIGNALS) sigaddset(&caught, signal_number);
  // A new thread inherits its creator's mask, so blocking must come before the start.
  pthread_sigmask(SIG_BLOCK, &caught, previous);
}

void restore_signal_mask(const sigset_t *previous) {
  // Sets the whole mask, so a signal the caller had already blocked stays blocked.
  pthread_sigmask(SIG_SETMASK, previous, nullptr);
}
