// The number of workers a build uses (-j N, WORDCAT_JOBS).
//
// One worker is the sequential build: no thread is started and every file is
// written by the code paths of the passes themselves. With more, the merge
// passes hand groups of runs to worker threads while the calling thread
// alone issues everything the build's files, journal and console show, in
// the order the sequential build gives: the bytes are the same whatever the
// count. The threads start here (start_build_thread); the passes share work
// out to them through ordered_work.h, and thread_guard.h ends them at every
// end of the build.
//
// State: one file-scope count, 1 at program start.
#pragma once

#include <csignal>
#include <thread>
#include <utility>
#include <vector>

// The most workers -j and WORDCAT_JOBS take are the cores this process may
// run on, and never fewer than this: a machine of fewer cores still runs
// the builds of more workers (their bytes are the same), as its tests do.
constexpr int FEWEST_MOST_BUILD_JOBS = 8;

// The most workers the default starts. On the 50 MB benchmark corpus a
// quiet 15-core machine gains up to this many (-j 6, 8, 10, 12 and 15 side
// by side: 0.43, 0.37, 0.34, 0.34, 0.35 s); on the same machine shared with
// other builds (load 8 to 11, seven interleaved rounds, medians) 0.53,
// 0.46, 0.51, 0.46 and 0.45 s, and on 60,000 of its own files 12 was ahead
// of 8 and 15. Past 12 nothing is gained: the work that is left is the
// system's, which takes the folder's creations and deletions and the
// process's descriptor table one at a time (its spinning on them grows
// with each worker added).
constexpr int DEFAULT_BUILD_JOBS_CAP = 12;

// The workers of this build (1..most_build_jobs()).
int build_jobs();

// Sets the workers of this build. REQUIRES: 1 <= JOBS <= most_build_jobs().
void set_build_jobs(int jobs);

// The cores this process may run on (sched_getaffinity), at least 1.
int usable_build_cores();

// The most workers a build takes: the usable cores, at least
// FEWEST_MOST_BUILD_JOBS.
int most_build_jobs();

// The default: the usable cores, at most DEFAULT_BUILD_JOBS_CAP.
int default_build_jobs();

// TEXT as a worker count: decimal digits only, 1..most_build_jobs() (a
// larger count is taken as most_build_jobs()). False for anything else
// (empty, 0, signs, blanks, other characters).
bool parse_build_jobs(const char *text, int *jobs);

// The signals a build catches (build_end.h), which it takes on its own
// thread: every thread it starts has them blocked.
inline constexpr int CAUGHT_SIGNALS[] = {SIGHUP, SIGINT, SIGTERM};

// BLOCK blocks the caught signals on the calling thread and keeps the
// mask it had in *PREVIOUS; RESTORE puts that back.
void block_caught_signals(sigset_t *previous);
void restore_signal_mask(const sigset_t *previous);

// The stack of a thread the build starts: its work keeps its large data
// on the heap, and a smaller stack than the system's default (8 MB) leaves
// room in a capped address space (ulimit -v) for more workers. Set once,
// as the default of the threads started from then on.
constexpr size_t BUILD_THREAD_STACK = 2 << 20;
void size_build_threads();

// Starts a thread of the build running WORK (which must not let an
// exception out) and appends it to THREADS. False, and nothing started,
// when the system gives no thread (no memory for its stack, too many
// threads): the caller then goes on with the threads it has, or on its
// own.
template <typename Work>
bool start_build_thread(std::vector<std::thread> &threads, Work &&work) {
  size_build_threads();
  sigset_t previous;
  block_caught_signals(&previous);
  bool started = true;
  try {
    threads.emplace_back(std::forward<Work>(work));
  } catch (...) {
    started = false;
  }
  restore_signal_mask(&previous);
  return started;
}
