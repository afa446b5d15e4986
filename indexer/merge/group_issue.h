// One group of an intermediate pass, from what the pass gives to what the
// sequential pass shows of it. The group's merge (merge_intermediate_group)
// opens, reads, writes and closes files, and nothing else: it deletes
// nothing, journals nothing and prints nothing, so that it may run on a
// worker. Its outcome is then issued (issue_intermediate_group) on the
// build's own thread, in the order of the pass: the journal entries (the
// output run's open, the runs' opens, the closes in the order the runs were
// used up), the run-list line, the console line, the deletion of the
// used-up runs, the checks and the first failure. The sequential pass
// merges each group on its own thread and issues it through the same
// function, so the two show the same.
//
// State: none; a group_merger keeps its buffers from group to group.
#pragma once

#include "indexer/merge.h"
#include "indexer/merge/group_merge.h"
#include "indexer/merge/run_list.h"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

// One group of the pass: what the pass gives, what its merge found.
struct group_outcome {
  // given
  size_t index = 0;               // the group's place in the pass
  int size = 0;                   // runs in the group, 0..MERGE_FAN_IN
  run_list_entry runs[MERGE_FAN_IN];
  bool owned[MERGE_FAN_IN] = {};  // the run is one this build created (only those are read)
  std::string out_name;
  std::string list_line;          // its run-list line, CR LF included
  double in_checksum = 0;
  long line_total = 0;
  // found by the merge
  const void *out_stream = nullptr;  // nullptr: the output run could not be created
  const void *in_streams[MERGE_FAN_IN] = {};
  int opened = 0;                    // runs opened; below SIZE when one could not be
  std::vector<int> closes;           // runs in the order they were used up
  merge_outcome merged = {0.0, -1};
  bool written = false;              // the output run was written and flushed whole
  std::exception_ptr fault;          // what ended its merge (no memory)
};

// Group INDEX of a pass writing LETTERS, from the GROUP's entries read
// off the run list: its totals, output run name and run-list line, and
// which runs are the build's own (is_run_file_of_build, asked now).
// REQUIRES: ENTRIES holds at most MERGE_FAN_IN.
group_outcome give_intermediate_group(size_t index, const char *letters,
                                      const std::vector<run_list_entry> &entries);

// Merges groups; its buffers are kept for the next group.
class group_merger {
 public:
  group_merger();
  group_merger(const group_merger &) = delete;
  group_merger &operator=(const group_merger &) = delete;

  // Creates GROUP's output run, opens its runs (up to the first that is not
  // the build's or cannot be opened: then nothing is merged), writes the
  // run-list line and the merged lines and closes everything, noting what
  // happened in GROUP. May throw (no memory).
  void merge(group_outcome &group);

 private:
  run_file_sink sink_;
  group_run_source sources_[MERGE_FAN_IN];
  group_run_source *pointers_[MERGE_FAN_IN];
};

// Issues GROUP, merged, on the build's own thread, onto the run list OUT;
// any failure ends the build there (what the pass ran ahead of it is ended
// by the thread guard on the way).
void issue_intermediate_group(const group_outcome &group, FILE *out);
