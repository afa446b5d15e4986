// Test opens of the listed files on threads of their own.
#include "indexer/listed_opens.h"

#include "indexer/journal.h"
#include "indexer/ordered_work.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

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
  std::atomic<size_t> first_failure{count};  // no file after it needs to be tried
  parallel_for(jobs_, count, [&](size_t i) {
    if (i > first_failure.load(std::memory_order_relaxed)) return;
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
  });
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
