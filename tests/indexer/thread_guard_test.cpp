// The guard of the build's threads: what end_guarded_threads ends, in which
// order, and on which thread; and that a failing build ends the threads of
// an ordered_work first.
#include "indexer/thread_guard.h"

#include "indexer/journal.h"
#include "indexer/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(thread_guard, ends_the_stopping_pools_first_then_the_draining_ones_latest_first) {
  std::string ended;
  {
    thread_guard drained_a([&] { ended += "a"; }, thread_end::drain);
    thread_guard stopped_b([&] { ended += "b"; }, thread_end::stop);
    thread_guard drained_c([&] { ended += "c"; }, thread_end::drain);
    thread_guard stopped_d([&] { ended += "d"; }, thread_end::stop);
    {
      thread_guard left([&] { ended += "x"; }, thread_end::stop);
    }  // left before the end: not ended
    std::thread other([&] { thread_guard::end_guarded_threads(); });  // holds none
    other.join();
    EXPECT_EQ(ended, "");
    thread_guard::end_guarded_threads();
    EXPECT_EQ(ended, "dbca");
    thread_guard::end_guarded_threads();  // each once
    EXPECT_EQ(ended, "dbca");
  }
  thread_guard::end_guarded_threads();  // none held
  EXPECT_EQ(ended, "dbca");
}

TEST(thread_guard, a_pool_taken_on_another_thread_is_that_threads_to_end) {
  std::atomic<int> ended{0};
  std::thread other([&] {
    thread_guard guard([&] { ++ended; }, thread_end::stop);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  thread_guard mine([&] { ended += 10; }, thread_end::stop);
  thread_guard::end_guarded_threads();
  other.join();
  EXPECT_EQ(ended.load(), 10);
}

TEST(thread_guard, a_failing_build_stops_the_workers_and_drains_the_deletions_before_it_ends) {
  EXPECT_EXIT(
      {
        std::atomic<bool> stop_seen{false};
        std::atomic<int> deleted{0};
        // a worker that is busy until the pool is stopped
        ordered_work<int> workers(
            2, 4,
            [&] {
              return [&](int &) {
                while (!stop_seen.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              };
            },
            thread_end::stop);
        ordered_work<int> deletions(
            1, 8,
            [&] {
              return [&](int &) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++deleted;
              };
            },
            thread_end::drain);
        for (int i = 0; i < 8; ++i) deletions.give(int{i});
        workers.give(0);
        thread_guard release([&] { stop_seen = true; }, thread_end::stop);  // taken last: ended first
        struct report {
          std::atomic<int> *deleted;
          ~report() { std::fprintf(stderr, "deleted %d\n", deleted->load()); }
        };
        static report at_exit{&deleted};
        indexer_fail();
      },
      ::testing::ExitedWithCode(1), "deleted 8");
}

}  // namespace
