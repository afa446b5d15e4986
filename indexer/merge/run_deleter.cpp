// Used-up runs deleted on threads of their own.
#include "indexer/merge/run_deleter.h"

#include "indexer/jobs.h"
#include "indexer/ordered_work.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Threads that delete used-up runs: one per this many workers. The system
// deletes the files of a folder one at a time but frees their contents
// side by side, which takes longer.
constexpr int DELETERS_PER_JOBS = 2;
// Batches of runs (a group's each) handed over and not yet seen deleted:
// only when this many wait does the issuing thread wait for the oldest.
constexpr size_t DELETION_WINDOW = 1024;

using name_batch = std::vector<std::string>;

std::unique_ptr<ordered_work<name_batch>> deleting;  // the build's deleting threads

void delete_now(name_batch &names) {
  for (const std::string &name : names) std::remove(name.c_str());
  names.clear();
}

}  // namespace

void delete_used_up_runs(std::vector<std::string> &names) {
  if (names.empty()) return;
  if (deleting == nullptr && build_jobs() > 1) {
    deleting = std::make_unique<ordered_work<name_batch>>(
        std::max(1, build_jobs() / DELETERS_PER_JOBS), DELETION_WINDOW,
        [] { return [](name_batch &batch) { delete_now(batch); }; }, thread_end::drain);
  }
  if (deleting == nullptr || !deleting->started()) {  // sequential, or no thread could be had
    delete_now(names);
    return;
  }
  ordered_work<name_batch> &work = *deleting;
  while (work.released() < work.given() && work.next_done()) work.release();
  if (!work.has_room()) {
    work.wait_next();
    work.release();
  }
  work.give(std::move(names));
  names.clear();
}

void finish_run_deletions() {
  if (deleting == nullptr) return;
  deleting->drain();
  deleting.reset();
}
