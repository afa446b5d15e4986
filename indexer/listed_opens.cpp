// Test opens of the listed files on threads of their own.
#include "indexer/listed_opens.h"

#include "indexer/journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

// Threads draw indexes from one shared counter and write only the entry they drew, so results need
// no lock and keep the order of PATHS.
std::vector<listed_open> open_listed_files(const std::vector<std::string> &paths, int jobs,
                                           bool streams, bool sizes) {
  std::vector<listed_open> found(paths.size(), listed_open{false, nullptr, 0});
  std::atomic<size_t> next{0};
  std::atomic<size_t> first_failure{paths.size()};  // no file after it needs to be tried
  auto work = [&] {
    for (;;) {
      size_t i = next.fetch_add(1, std::memory_order_relaxed);
      // Indexes go out in ascending order, so every file before the lowest failure is tried.
      // Entries after it may stay untried and then read as not opened.
      if (i >= paths.size() || i > first_failure.load(std::memory_order_relaxed)) return;
      listed_open &open = found[i];
      int fd = -1;
      FILE *stream = nullptr;
      if (streams) {
        stream = open_regular_stream(paths[i].c_str(), "rb");
        if (stream != nullptr) fd = fileno(stream);
      } else {
        fd = open_regular_file(paths[i].c_str(), "rb");
      }
      open.opened = fd >= 0;
      open.stream = stream;
      struct stat info;
      if (open.opened && sizes && fstat(fd, &info) == 0) open.size = info.st_size;
      if (stream != nullptr) {
        std::fclose(stream);
      } else if (fd >= 0) {
        close(fd);
      }
      if (!open.opened) {
        size_t seen = first_failure.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the mark only moves down: if 7 is stored while 3 is
        // also failing, 3 replaces it, but 7 never replaces 3.
        while (i < seen && !first_failure.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
        }
      }
    }
  };
  std::vector<std::thread> threads;
  size_t count = static_cast<size_t>(jobs > 1 ? jobs : 1);
  // Eight jobs for three paths start three threads; an empty list starts none.
  if (count > paths.size()) count = paths.size();
  for (size_t t = 0; t < count; ++t) threads.emplace_back(work);
  for (std::thread &thread : threads) thread.join();
  return found;
}

// Scanning in list order makes the answer independent of thread timing; paths.size() means that
// all opened.
size_t first_unopenable(const std::vector<std::string> &paths, int jobs) {
  std::vector<listed_open> found = open_listed_files(paths, jobs, false, false);
  for (size_t i = 0; i < found.size(); ++i)
    if (!found[i].opened) return i;
  return paths.size();
}
