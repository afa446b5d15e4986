// Work shared out to threads of the build, in two shapes:
//   - ordered_work: the items of a list, given one after the other by the
//     thread that issues them, are worked on by worker threads in any
//     order, and the issuing thread takes their outcomes back in list
//     order; at most a window of items is given and not yet issued, so
//     what is held does not grow with the list;
//   - parallel_for: a count of independent tasks, each thread taking the
//     next task when it is done with one.
// A worker touches only the item it works on; its failure (an exception)
// goes back with the item's outcome, and only the issuing thread acts on it.
//
// Threads come from start_build_thread (jobs.h): the caught signals are
// blocked on them, and fewer than asked for start when the system gives no
// more (none at all: started() is false, and the caller does the work on
// its own). While they run they are guarded (thread_guard.h): a build that
// fails ends them before it ends.
//
// State: per ordered_work, a ring of WINDOW places, each an item and where
// it stands (given, begun, done); nothing per item of the list.
#pragma once

#include "indexer/jobs.h"
#include "indexer/thread_guard.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

template <typename Item>
class ordered_work {
 public:
  // What one worker thread does with an item: fills in its outcome. It may
  // throw; the item's outcome then carries the exception, and that thread
  // takes no more items (what it keeps between items may be left half
  // done).
  using work_function = std::function<void(Item &)>;

  // What the issuing thread gets back for the item it waits for.
  struct outcome {
    Item *item;                // the item, as its work left it; nullptr when a
                               // worker failed outside any item
    std::exception_ptr fault;  // what its work threw, or that failure
  };

  // Starts up to WORKERS threads (1 <= WORKERS), each of which calls MAKE()
  // once, on its own thread, for the work function it keeps (the buffers
  // and streams it reuses from item to item) and then works on the items
  // given, the earliest not begun first. At most WINDOW items (1 <= WINDOW)
  // are given and not yet released. An exception from MAKE() is a failure
  // outside any item: every later wait_next returns it. HOW: what a failure
  // of the build does with the items given (stop, or drain).
  ordered_work(int workers, size_t window, std::function<work_function()> make,
               thread_end how = thread_end::stop)
      : window_(window), places_(window), make_(std::move(make)) {
    guard_.emplace([this, how] { end(how == thread_end::drain); }, how);
    for (int i = 0; i < workers; ++i)
      if (!start_build_thread(threads_, [this] { run_worker(); })) break;
  }
  ~ordered_work() { stop(); }
  ordered_work(const ordered_work &) = delete;
  ordered_work &operator=(const ordered_work &) = delete;

  // At least one thread runs.
  bool started() const { return !threads_.empty(); }
  size_t window() const { return window_; }
  // Items given so far; the next one given is item number given().
  size_t given() const { return given_; }
  // Items released so far; wait_next waits for item number released().
  size_t released() const { return released_; }
  // Another item may be given: fewer than the window are held.
  bool has_room() const { return given_ < released_ + window_; }

  // Gives ITEM, number given(), to the workers. REQUIRES: has_room().
  void give(Item &&item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      place &at = places_[given_ % window_];
      at.item = std::move(item);
      at.fault = nullptr;
      at.begun = false;
      at.done = false;
      ++given_;
    }
    more_.notify_one();
  }

  // Waits until item released() is worked on and returns its outcome; the
  // item stays where it is (its place is not given again) until release().
  // When a worker has failed outside any item first, returns that failure
  // at once (the item may then still be worked on: it is not to be
  // touched before stop()). REQUIRES: released() < given().
  outcome wait_next() {
    std::unique_lock<std::mutex> lock(mutex_);
    place &at = places_[released_ % window_];
    done_.wait(lock, [&] { return at.done || outside_fault_; });
    if (!at.done) return {nullptr, outside_fault_};
    return {&at.item, at.fault};
  }

  // Item released() has been worked on (wait_next would not wait).
  bool next_done() {
    std::lock_guard<std::mutex> lock(mutex_);
    return released_ < given_ && places_[released_ % window_].done;
  }

  // The issuing thread is done with item released(): its place may be
  // given again. REQUIRES: it was returned by wait_next (or next_done).
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++released_;
  }

  // No item is begun any more; returns once the threads have ended (an
  // item being worked on is finished first). Items given and not begun
  // stay as they were given. Called again, does nothing.
  void stop() { end(false); }

  // Every item given is worked on; returns once that is done and the
  // threads have ended (a thread that failed leaves the items it would
  // have taken to the others; with none left they stay as given).
  void drain() { end(true); }

  // After stop() or drain(): item I, held (released() <= I < given()), and
  // whether a worker began it; nullptr when it is not held.
  Item *held(size_t i, bool *begun) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (i < released_ || i >= given_) return nullptr;
    place &at = places_[i % window_];
    if (begun != nullptr) *begun = at.begun;
    return &at.item;
  }

 private:
  struct place {
    Item item{};
    std::exception_ptr fault;
    bool begun = false;  // taken by a worker
    bool done = false;   // its work has ended (FAULT set when it threw)
  };

  void end(bool finish_given) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (finish_given) {
        draining_ = true;
      } else {
        stopping_ = true;
      }
    }
    more_.notify_all();
    for (std::thread &thread : threads_)
      if (thread.joinable()) thread.join();
  }

  void run_worker() {
    work_function work;
    try {
      work = make_();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!outside_fault_) outside_fault_ = std::current_exception();
      done_.notify_all();
      return;
    }
    for (;;) {
      place *at;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        more_.wait(lock, [&] { return stopping_ || draining_ || next_ < given_; });
        if (stopping_ || next_ == given_) return;  // stopped, or drained
        at = &places_[next_++ % window_];
        at->begun = true;
      }
      std::exception_ptr fault;
      try {
        work(at->item);
      } catch (...) {
        fault = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        at->fault = fault;
        at->done = true;
      }
      done_.notify_all();
      if (fault) return;
    }
  }

  const size_t window_;
  std::vector<place> places_;  // item I in places_[I % window_]
  std::function<work_function()> make_;
  std::mutex mutex_;
  std::condition_variable more_;  // an item given, or the end
  std::condition_variable done_;  // an item worked on, or a failure outside one
  size_t given_ = 0;              // written by the issuing thread under the lock
  size_t released_ = 0;
  size_t next_ = 0;               // the next item a worker begins
  bool stopping_ = false;
  bool draining_ = false;
  std::exception_ptr outside_fault_;
  std::vector<std::thread> threads_;
  std::optional<thread_guard> guard_;  // held while the threads may run
};

// Runs WORK(i) for every i in 0..COUNT-1 on at most WORKERS threads (the
// calling thread among them, and fewer when the system gives no more), each
// taking the next task when it is done with one: on a machine shared with
// other work some threads run slower than others. A task that throws is
// left as it stands (its own result must say whether it was done); the
// others go on. Returns once every task has ended.
template <typename Work>
void parallel_for(int workers, size_t count, const Work &work) {
  std::atomic<size_t> next{0};
  auto take = [&] {
    for (size_t task; (task = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        work(task);
      } catch (...) {
      }
    }
  };
  std::vector<std::thread> threads;
  auto join = [&] {
    next.store(count);  // no task is begun any more
    for (std::thread &thread : threads)
      if (thread.joinable()) thread.join();
  };
  thread_guard guard(join, thread_end::stop);  // a task on this thread may end the build
  size_t wanted = std::min(static_cast<size_t>(std::max(workers, 1)), count);
  for (size_t i = 1; i < wanted; ++i)
    if (!start_build_thread(threads, take)) break;
  take();
  for (std::thread &thread : threads) thread.join();
}
