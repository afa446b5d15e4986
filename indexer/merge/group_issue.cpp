// A group of an intermediate pass merged, and issued as the sequential pass
// shows it.
#include "indexer/merge/group_issue.h"

#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/journal.h"
#include "indexer/merge/run_deleter.h"
#include "indexer/reports.h"

#include <algorithm>

// Carries one group through three steps that share a group_outcome: its totals and names are
// computed, merge adds streams, closes and checksum, and issuing replays those records as visible
// effects. The steps must run in that order. An empty group still passes through all of them and
// yields a run holding only its run-list line.
group_outcome give_intermediate_group(size_t index, const char *letters,
                                      const std::vector<run_list_entry> &entries) {
  group_outcome group;
  group.index = index;
  group.size = static_cast<int>(std::min<size_t>(MERGE_FAN_IN, entries.size()));
  group.out_name = group_run_name(index, letters);
  for (int i = 0; i < group.size; ++i) {
    run_list_entry &run = group.runs[i];
    run = entries[static_cast<size_t>(i)];
    group.owned[i] = is_run_file_of_build(run.run_name);
    group.in_checksum += run.checksum;
    group.line_total = add_line_count(group.line_total, run.line_count);
  }
  group.list_line = group_list_line(group.line_total, group.in_checksum, group.out_name);
  return group;
}

group_merger::group_merger() {
  // The pointers lead into this object's own sources_, so a copied merger would read through the
  // other's runs.
  for (int i = 0; i < MERGE_FAN_IN; ++i) pointers_[i] = &sources_[i];
}

void group_merger::merge(group_outcome &group) {
  FILE *out = open_regular_stream(group.out_name.c_str(), "wb");
  // Kept only as an identity for the journal: the stream is closed before the group is issued.
  group.out_stream = out;
  if (out == nullptr) return;
  std::setvbuf(out, nullptr, _IONBF, 0);  // the sink hands it whole blocks
  for (int i = 0; i < group.size; ++i) {
    FILE *in = group.owned[i] ? sources_[i].open(group.runs[i].run_name, i, &group.closes)
                              : nullptr;
    if (in == nullptr) break;
    group.in_streams[i] = in;
    group.opened = i + 1;
  }
  if (group.opened < group.size) {
    for (int i = 0; i < group.opened; ++i) sources_[i].close();
    // close() noted these runs as used up, though none was merged.
    group.closes.clear();
    std::fclose(out);
    return;
  }
  std::fputs(group.list_line.c_str(), out);
  sink_.start(out);
  group.merged = merge_heads(pointers_, group.size, sink_);
  // The last, partly filled block is still in the sink; the stream's error flag covers it only
  // after this.
  sink_.flush();
  group.written = std::fflush(out) == 0 && !std::ferror(out);
  std::fclose(out);
}

void issue_intermediate_group(const group_outcome &group, FILE *out) {
  const char *name = group.out_name.c_str();
  // Tested first, since a merge cut short may leave out_stream null, which would read as a failed
  // create.
  if (group.fault) fail_with_fault(group.fault);
  if (group.out_stream == nullptr) fail_console(reports::RUN_CREATE, name);
  note_run_file(group.out_name);
  journal_note_open(group.out_stream, name, "wb", "output_file", name);
  for (int i = 0; i < group.opened; ++i) {
    const char *run = group.runs[i].run_name.c_str();
    journal_note_open(group.in_streams[i], run, "rb", "FileData[count].handle", run);
  }
  if (group.opened < group.size)
    fail_console(reports::RUN_OPEN, group.runs[group.opened].run_name.c_str());
  bool listed = std::fputs(group.list_line.c_str(), out) >= 0 && std::fflush(out) == 0;
  if (console_shows_steps())
    std::printf(reports::MERGE_GROUP, group.line_total, group.in_checksum, name);
  if (!listed) fail_console(reports::LOG_WRITE);
  std::vector<std::string> used_up;
  for (int closed : group.closes) {
    const std::string &run = group.runs[closed].run_name;
    journal_note_close(group.in_streams[closed], "FileDataPoint[0]->handle");
    if (forget_run_file(run)) used_up.push_back(run);
  }
  delete_used_up_runs(used_up);
  // Whole-number sums compare exactly as doubles: lines beginning a, a, b give 97 + 97 + 98 = 292
  // on both sides.
  if (group.merged.checksum != group.in_checksum) {
    std::printf(reports::CHECKSUMS_DIFFER, group.in_checksum, group.merged.checksum);
    const char *run =
        group.merged.last_used_up >= 0 ? group.runs[group.merged.last_used_up].run_name.c_str() : "";
    fail_report({reports::GROUP_CHECKSUM.code, run});
  }
  journal_note_close(group.out_stream, "output_file");
  // The checksum counts lines read, not bytes written, so a refused write shows only here.
  if (!group.written) fail_console(reports::RUN_FILE_WRITE, name);
}
