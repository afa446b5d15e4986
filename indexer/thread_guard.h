// The guard of the build's threads: every pool of threads a build runs (the
// passes' workers, the deleting threads, parallel_for's helpers) holds a
// thread_guard from the moment its threads start until they have ended, so
// that whichever way the build ends its threads have ended first:
//   - at the end of the work, by the pool itself (its guard then leaves);
//   - at a failure, by indexer_fail (journal.h), which calls
//     end_guarded_threads before it writes the logs, removes the build's
//     files and ends the process: the pools still running are ended there,
//     on the build's own thread;
//   - at a signal, by the process's end: the handler leaves the threads as
//     they are (they have the caught signals blocked, jobs.h).
// A worker never ends the build (its failure goes back with its outcome),
// so it never waits for itself.
//
// State: one file-scope list of the guards held, in the order they were
// taken.
#pragma once

#include <functional>
#include <thread>

// How a pool ends at a failure: STOP begins nothing more (the workers'
// output is the pass's own to remove); DRAIN does what it was given first
// (deletions, so that the files a failed build leaves are the sequential
// build's). Pools that stop are ended before those that drain.
enum class thread_end { stop, drain };

class thread_guard {
 public:
  // Holds END (which ends the pool's threads and waits for them, and may be
  // called again after that) for the calling thread's end_guarded_threads.
  thread_guard(std::function<void()> end, thread_end how);
  // Leaves the guard (the pool's threads must have ended).
  ~thread_guard();
  thread_guard(const thread_guard &) = delete;
  thread_guard &operator=(const thread_guard &) = delete;

  // Ends the pools whose guards the calling thread took and still holds,
  // each once: those that stop, the latest first, then those that drain,
  // the latest first. Their guards are left. On a thread that holds none
  // (a worker), does nothing.
  static void end_guarded_threads();

 private:
  std::function<void()> end_;
  thread_end how_;
  std::thread::id owner_;  // the thread that took the guard
  bool ended_ = false;     // END called by end_guarded_threads
};
