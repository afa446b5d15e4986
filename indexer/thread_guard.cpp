// The guard of the build's threads.
#include "indexer/thread_guard.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct guard_state {
  std::mutex mutex;                    // the list may be walked while a worker's pool is made
  std::vector<thread_guard *> held;    // in the order taken
};

// Never destroyed: a pool that lives until the process ends (the build's
// deleting threads) leaves its guard after the file-scope objects are gone.
guard_state &guards() {
  static guard_state *const state = new guard_state;
  return *state;
}

}  // namespace

thread_guard::thread_guard(std::function<void()> end, thread_end how)
    : end_(std::move(end)), how_(how), owner_(std::this_thread::get_id()) {
  std::lock_guard<std::mutex> lock(guards().mutex);
  guards().held.push_back(this);
}

thread_guard::~thread_guard() {
  std::lock_guard<std::mutex> lock(guards().mutex);
  std::vector<thread_guard *> &held = guards().held;
  held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

void thread_guard::end_guarded_threads() {
  const std::thread::id self = std::this_thread::get_id();
  for (thread_end how : {thread_end::stop, thread_end::drain}) {
    for (;;) {
      thread_guard *latest = nullptr;
      {
        std::lock_guard<std::mutex> lock(guards().mutex);
        for (thread_guard *guard : guards().held)
          if (guard->owner_ == self && guard->how_ == how && !guard->ended_) latest = guard;
        if (latest == nullptr) break;
        latest->ended_ = true;
      }
      latest->end_();
    }
  }
}
