// An intermediate pass's groups merged on workers, issued in order.
#include "indexer/merge/group_workers.h"

#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/jobs.h"
#include "indexer/line_reader.h"
#include "indexer/merge/group_issue.h"
#include "indexer/merge/run_list.h"
#include "indexer/ordered_work.h"
#include "indexer/reports.h"
#include "indexer/run_name_set.h"
#include "indexer/splitter.h"
#include "indexer/thread_guard.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The runs the list names, when it can be merged on workers: no run named
// twice and none named as a run this pass writes, and not more groups than
// run names. Reads IN to its end.
bool count_distinct_runs(FILE *in, const char *letters, size_t &run_count) {
  run_name_set names;
  block_line_reader list_reader;
  list_reader.start(in);
  std::string_view line;
  run_list_entry entry;
  bool distinct = true;
  run_count = 0;
  while (list_reader.read(line)) {
    parse_run_list_line(line, entry);
    ++run_count;
    if (!names.insert(entry.run_name)) distinct = false;
  }
  // After every full group of ten one more group, empty at the end of the list.
  const size_t groups = run_count / MERGE_FAN_IN + 1;
  for (size_t g = 0; distinct && g < groups && g < static_cast<size_t>(MAX_RUN_FILES); ++g)
    if (names.contains(group_run_name(g, letters))) distinct = false;
  return distinct && groups <= static_cast<size_t>(MAX_RUN_FILES);
}

}  // namespace

bool merge_groups_on_workers(FILE *in, FILE *out, const char *letters) {
  size_t run_count = 0;
  bool distinct = count_distinct_runs(in, letters, run_count);
  std::rewind(in);
  if (!distinct) return false;
  block_line_reader list_reader;
  list_reader.start(in);
  const size_t group_count = run_count / MERGE_FAN_IN + 1;

  const int jobs = build_jobs();
  ordered_work<group_outcome> work(
      jobs, static_cast<size_t>(jobs) * GROUP_WINDOW_PER_JOB, [] {
        auto merger = std::make_shared<group_merger>();
        return [merger](group_outcome &group) { merger->merge(group); };
      });
  if (!work.started()) {  // no thread could be had: the sequential pass
    std::rewind(in);
    return false;
  }
  // Should the build end here: the workers stop, and the output runs they
  // may have made for the groups not issued go (the group being issued
  // keeps its own once it is noted: the build's failure removes it then).
  auto end_pass = [&] {
    work.stop();
    for (size_t g = work.released(); g < work.given(); ++g) {
      bool begun = false;
      group_outcome *group = work.held(g, &begun);
      if (group != nullptr && begun && !is_run_file_of_build(group->out_name))
        unlink(group->out_name.c_str());
    }
  };
  thread_guard guard(end_pass, thread_end::stop);
  std::vector<run_list_entry> entries;
  try {
    for (size_t g = 0; g < group_count; ++g) {
      // Group G as the pass gives it: which of its runs are the build's
      // own is asked ahead, as no group changes which those are for a
      // later one (the names are all different).
      while (work.given() < group_count && work.has_room()) {
        entries.clear();
        read_run_list_group(list_reader, entries);
        work.give(give_intermediate_group(work.given(), letters, entries));
      }
      progress_merge_group(static_cast<int>(g + 1));
      ordered_work<group_outcome>::outcome done = work.wait_next();
      if (done.item == nullptr) fail_with_fault(done.fault);  // a worker failed outside a group
      if (done.fault) done.item->fault = done.fault;
      issue_intermediate_group(*done.item, out);
      work.release();
    }
  } catch (...) {
    end_pass();  // no memory on this thread
    throw;
  }
  return true;
}
