// Work on the build's threads: items issued in list order with a bounded
// look-ahead, failures carried back with the outcome, stop and drain, and
// parallel_for.
#include "indexer/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// One item: its number in the list, given; what the worker made of it.
struct numbered {
  size_t number = 0;
  size_t squared = 0;
  int times_worked = 0;
};

// A short pause that varies from item to item, so that the workers end
// their items out of list order.
void uneven_pause(size_t number) {
  std::this_thread::sleep_for(std::chrono::microseconds((number * 7919) % 5 * 200));
}

// Gives COUNT items through WORK on WORKERS threads with a window of
// WINDOW, filling the window before each wait as the passes do; returns the
// numbers in the order they were issued.
std::vector<size_t> issue_all(ordered_work<numbered> &work, size_t count) {
  std::vector<size_t> issued;
  for (size_t i = 0; i < count; ++i) {
    while (work.given() < count && work.has_room()) {
      numbered item;
      item.number = work.given();
      work.give(std::move(item));
    }
    auto done = work.wait_next();
    EXPECT_FALSE(done.fault);
    EXPECT_NE(done.item, nullptr);
    if (done.item == nullptr) break;
    EXPECT_EQ(done.item->squared, done.item->number * done.item->number);
    EXPECT_EQ(done.item->times_worked, 1);
    issued.push_back(done.item->number);
    work.release();
  }
  return issued;
}

TEST(ordered_work, issues_in_list_order_whatever_order_the_workers_end_in) {
  struct shape {
    int workers;
    size_t window;
    size_t count;
  };
  const shape shapes[] = {{1, 1, 20}, {3, 2, 50}, {4, 8, 200}, {8, 3, 5}, {2, 4, 0}};
  for (const shape &s : shapes) {
    ordered_work<numbered> work(s.workers, s.window, [] {
      return [](numbered &item) {
        uneven_pause(item.number);
        item.squared = item.number * item.number;
        ++item.times_worked;
      };
    });
    ASSERT_TRUE(work.started());
    std::vector<size_t> issued = issue_all(work, s.count);
    std::vector<size_t> expected(s.count);
    for (size_t i = 0; i < s.count; ++i) expected[i] = i;
    EXPECT_EQ(issued, expected) << s.workers << " workers, window " << s.window;
  }
}

TEST(ordered_work, holds_at_most_the_window_and_begins_nothing_beyond_it) {
  constexpr size_t WINDOW = 3;
  constexpr size_t COUNT = 40;
  std::atomic<size_t> released{0};
  std::atomic<size_t> farthest_ahead{0};  // largest item number - released seen by a worker
  ordered_work<numbered> work(6, WINDOW, [&] {
    return [&](numbered &item) {
      size_t ahead = item.number - released.load();
      size_t seen = farthest_ahead.load();
      while (ahead > seen && !farthest_ahead.compare_exchange_weak(seen, ahead)) {
      }
      uneven_pause(item.number);
      item.squared = item.number * item.number;
      ++item.times_worked;
    };
  });
  for (size_t i = 0; i < COUNT; ++i) {
    while (work.given() < COUNT && work.has_room()) {
      numbered item;
      item.number = work.given();
      work.give(std::move(item));
    }
    EXPECT_LE(work.given() - work.released(), WINDOW);
    if (work.given() < COUNT) {
      EXPECT_FALSE(work.has_room());
    }
    auto done = work.wait_next();
    ASSERT_NE(done.item, nullptr);
    EXPECT_EQ(done.item->number, i);
    // slow issuing, so that the workers would run ahead if they could
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    work.release();
    released = work.released();
  }
  EXPECT_LT(farthest_ahead.load(), WINDOW);
}

TEST(ordered_work, a_failing_item_reaches_the_issuer_with_its_outcome) {
  constexpr size_t FAILING = 4;
  ordered_work<numbered> work(3, 4, [] {
    return [](numbered &item) {
      item.squared = item.number * item.number;  // what it did before it failed
      if (item.number == FAILING) throw std::runtime_error("item four");
      ++item.times_worked;
    };
  });
  for (size_t i = 0; i <= FAILING; ++i) {
    while (work.has_room()) {
      numbered item;
      item.number = work.given();
      work.give(std::move(item));
    }
    auto done = work.wait_next();
    ASSERT_NE(done.item, nullptr);
    EXPECT_EQ(done.item->number, i);
    if (i < FAILING) {
      EXPECT_FALSE(done.fault);
      work.release();
      continue;
    }
    ASSERT_TRUE(done.fault);
    EXPECT_EQ(done.item->squared, FAILING * FAILING);
    try {
      std::rethrow_exception(done.fault);
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), "item four");
    }
  }
  work.stop();
}

TEST(ordered_work, a_failure_outside_any_item_ends_the_wait) {
  ordered_work<numbered> work(2, 2, []() -> ordered_work<numbered>::work_function {
    throw std::runtime_error("no buffers");
  });
  work.give(numbered{});
  auto done = work.wait_next();
  EXPECT_EQ(done.item, nullptr);
  ASSERT_TRUE(done.fault);
  EXPECT_THROW(std::rethrow_exception(done.fault), std::runtime_error);
}

TEST(ordered_work, stop_ends_the_threads_and_leaves_the_items_not_begun) {
  std::mutex gate;  // held: the workers' first items cannot end
  std::unique_lock<std::mutex> closed(gate);
  std::atomic<int> begun{0};
  ordered_work<numbered> work(2, 6, [&] {
    return [&](numbered &item) {
      ++begun;
      std::lock_guard<std::mutex> wait(gate);
      ++item.times_worked;
    };
  });
  for (size_t i = 0; i < 6; ++i) {
    numbered item;
    item.number = i;
    work.give(std::move(item));
  }
  while (begun.load() < 2) std::this_thread::yield();
  std::thread stopper([&] { work.stop(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  closed.unlock();  // the two items under way end; no other begins
  stopper.join();
  int worked = 0, seen_begun = 0;
  for (size_t i = 0; i < 6; ++i) {
    bool was_begun = false;
    numbered *item = work.held(i, &was_begun);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->number, i);
    worked += item->times_worked;
    seen_begun += was_begun ? 1 : 0;
  }
  EXPECT_EQ(worked, 2);
  EXPECT_EQ(seen_begun, 2);
  EXPECT_EQ(work.held(6, nullptr), nullptr);
  work.stop();  // again: nothing
}

TEST(ordered_work, drain_works_on_every_item_given_before_it_ends) {
  std::atomic<int> worked{0};
  ordered_work<numbered> work(3, 16, [&] {
    return [&](numbered &item) {
      uneven_pause(item.number);
      ++worked;
    };
  });
  for (size_t i = 0; i < 16; ++i) {
    numbered item;
    item.number = i;
    work.give(std::move(item));
  }
  work.drain();
  EXPECT_EQ(worked.load(), 16);
  EXPECT_TRUE(work.next_done());
}

TEST(parallel_for, every_task_once_and_a_throwing_task_stops_no_other) {
  const size_t counts[] = {0, 1, 7, 300};
  for (int workers : {1, 3, 8}) {
    for (size_t count : counts) {
      std::vector<std::atomic<int>> runs(count);
      parallel_for(workers, count, [&](size_t task) {
        ++runs[task];
        if (task % 5 == 2) throw std::runtime_error("task");
      });
      for (size_t task = 0; task < count; ++task)
        EXPECT_EQ(runs[task].load(), 1) << workers << " workers, task " << task << " of " << count;
    }
  }
}

}  // namespace
