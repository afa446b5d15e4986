// Test opens of the listed files on threads of their own.
#include "indexer/listed_opens.h"

#include "indexer/jobs.h"
#include "indexer/journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

bool listed_opens::open_chunk() {
  chunk_.resize(LISTED_OPEN_CHUNK);
  size_t count = 0;
  while (count < chunk_.size() && reader_.next(chunk_[count])) ++count;
  chunk_.resize(count);
  at_ = 0;
  if (count == 0) return false;
  // after a failure nothing more needs to be tried: the build ends there
  found_.assign(count, listed_open{false, 0});
  if (failed_) return true;
  std::atomic<size_t> next{0};
  std::atomic<size_t> first_failure{count};  // no file after it needs to be tried
  auto work = [&] {
    for (;;) {
      size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count || i > first_failure.load(std::memory_order_relaxed)) return;
      listed_open &open = found_[i];
      int fd = open_regular_file(chunk_[i].path.c_str(), "rb");
      open.opened = fd >= 0;
      struct stat info;
      if (open.opened && sizes_ && fstat(fd, &info) == 0) open.size = info.st_size;
      if (fd >= 0) close(fd);
      if (!open.opened) {
        size_t seen = first_failure.load(std::memory_order_relaxed);
        while (i < seen && !first_failure.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
        }
      }
    }
  };
  std::vector<std::thread> threads;
  size_t threads_wanted = static_cast<size_t>(jobs_ > 1 ? jobs_ : 1);
  if (threads_wanted > count) threads_wanted = count;
  for (size_t t = 0; t < threads_wanted; ++t)
    if (!start_build_thread(threads, work)) break;
  if (threads.empty()) work();  // no thread could be had: the opens made here
  for (std::thread &thread : threads) thread.join();
  if (first_failure.load() < count) failed_ = true;
  return true;
}

bool listed_opens::next(source_entry &entry, listed_open &open) {
  if (at_ >= chunk_.size() && !open_chunk()) return false;
  entry = std::move(chunk_[at_]);
  open = found_[at_];
  ++at_;
  return true;
}
