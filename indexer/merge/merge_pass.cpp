// Merge passes over run lists: the plan of a pass (its groups, their names,
// which runs are the build's own) and the sequential final pass.
#include "indexer/merge.h"

#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/index_files.h"
#include "indexer/index_writer.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/line_reader.h"
#include "indexer/merge/final_parts.h"
#include "indexer/merge/group_issue.h"
#include "indexer/merge/group_merge.h"
#include "indexer/merge/group_workers.h"
#include "indexer/merge/run_deleter.h"
#include "indexer/merge/run_list.h"
#include "indexer/reports.h"
#include "indexer/splitter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A run file being merged: opened when its group is filled, closed and
// deleted as soon as its last line has been passed on.
class run_file_source final : public merge_source {
 public:
  // Its lines are followed by readable bytes enough for a whole key.
  static constexpr bool LINES_HAVE_SLACK = LINE_READ_SLACK >= LINE_KEY_BYTES;

  // Opens the run NAME and passes over its first line, the run's own
  // run-list line. A run that cannot be opened, or that this build did not
  // create, ends the process.
  void open(const std::string &name) {
    name_ = name;
    if (!is_run_file_of_build(name_))
      fail_console(reports::RUN_OPEN, name_.c_str());
    handle_ = fopenlog(name_.c_str(), "rb", "FileData[count].handle", name_.c_str());
    if (handle_ == nullptr) fail_console(reports::RUN_OPEN, name_.c_str());
    std::setvbuf(handle_, nullptr, _IONBF, 0);  // the reader takes whole blocks itself
    reader_.start(handle_);
    std::string_view list_line;
    reader_.read(list_line);
  }

  bool next_line(std::string_view &line) override {
    return handle_ != nullptr && reader_.read(line);
  }

  void used_up() override {
    indx_fclose(handle_, "FileDataPoint[0]->handle");
    handle_ = nullptr;
    if (forget_run_file(name_)) std::remove(name_.c_str());
  }

  const std::string &name() const { return name_; }

 private:
  std::string name_;        // field 8 of its run-list line; the file deleted when used up
  FILE *handle_ = nullptr;  // open from open() until used_up()
  block_line_reader reader_;  // reads the run in large blocks; holds the current line
};

// Mode 11: the merged lines go to the index writer, which refuses the
// empty line of a run without word lines.
class index_sink final : public merge_sink {
 public:
  void put_line(std::string_view line) override { index_write_line(line); }
};

// One merge pass: its two lists, and for the sequential final pass the
// runs of its group and the index sink.
class merge_pass {
 public:
  // Opens the run list IN_LIST and the output list OUT_LIST (the merge
  // log, one of the index files, in mode 11).
  merge_pass(const char *in_list, const char *letters, const char *out_list, int16_t mode,
             const char *alp, const char *bin)
      : letters_(letters), mode_(mode), alp_(alp), bin_(bin) {
    in_ = fopenlog(in_list, "rb", "in_log_file", in_list);
    if (in_ == nullptr) fail_console(reports::INPUT_LOG_OPEN, in_list);
    if (mode != MERGE_FINAL) note_run_list(out_list);
    out_ = mode == MERGE_FINAL ? open_index_file(out_list, "wb", "out_log_file", out_list)
                               : fopenlog(out_list, "wb", "out_log_file", out_list);
    if (out_ == nullptr) fail_console(reports::OUTPUT_LOG_OPEN, out_list);
    if (mode != MERGE_INTERMEDIATE && mode != MERGE_FINAL) fail_console(reports::MERGE_MODE);
    list_reader_.start(in_);
    for (int i = 0; i < MERGE_FAN_IN; ++i) sources_[i] = &runs_[i];
  }

  // The pass, on workers where it can be, else group by group here.
  void run() {
    if (mode_ == MERGE_INTERMEDIATE) {
      if (build_jobs() <= 1 || !merge_groups_on_workers(in_, out_, letters_)) merge_groups_here();
    } else if (build_jobs() <= 1 || !final_on_workers()) {
      final_here();
    }
    indx_fclose(in_, "in_log_file");
    indx_fclose(out_, "out_log_file");
  }

 private:
  // The name of the next output run "%08x.%s"; refuses the pass before the
  // counter would name a run a second time.
  std::string next_output_name() {
    if (run_counter_ >= MAX_RUN_FILES)
      fail_console(reports::TOO_MANY_MERGE_RUNS, static_cast<long>(MAX_RUN_FILES));
    return group_run_name(static_cast<size_t>(run_counter_++),
                          letters_ != nullptr ? letters_ : RUN_LIST_NO_LETTERS);
  }

  // The intermediate pass on this thread: each group merged and issued as
  // the workers' are (group_issue.h). After every full group of ten comes
  // one more, empty at the end of the list.
  void merge_groups_here() {
    list_reader_.start(in_);
    group_merger merger;
    std::vector<run_list_entry> entries;
    for (;;) {
      std::string out_name = next_output_name();
      progress_merge_group(run_counter_);
      note_run_file(out_name);  // before it is made: a failure from then on removes it
      entries.clear();
      read_run_list_group(list_reader_, entries);
      group_outcome group =
          give_intermediate_group(static_cast<size_t>(run_counter_ - 1), letters_, entries);
      merger.merge(group);
      issue_intermediate_group(group, out_);
      if (group.size != MERGE_FAN_IN) break;
    }
  }

  // The group's line on the merge log and (with the steps shown) on the
  // console.
  void list_group(const group_totals &group, const std::string &name) {
    std::string list_line = group_list_line(group.line_total, group.checksum, name);
    bool listed = std::fputs(list_line.c_str(), out_) >= 0 && std::fflush(out_) == 0;
    if (console_shows_steps())
      std::printf(reports::MERGE_GROUP, group.line_total, group.checksum, name.c_str());
    if (!listed) fail_console(reports::LOG_WRITE);
  }

  // The final pass in parts (final_parts.h): false, and nothing shown, when
  // its parts would not give the sequential pass's bytes (the run list is
  // then read again from the start).
  bool final_on_workers() {
    std::vector<run_list_entry> entries;
    group_totals group = read_run_list_group(list_reader_, entries);
    if (final_parts_may_serve(entries, alp_, bin_)) {
      const std::string out_name = next_output_name();
      progress_merge_group(run_counter_);
      if (merge_final_in_parts(entries, group, alp_, bin_, [&] { list_group(group, out_name); }))
        return true;
    }
    run_counter_ = 0;
    std::rewind(in_);
    list_reader_.start(in_);
    return false;
  }

  // The final pass on this thread: the group's runs merged into the index
  // writer, each deleted as soon as it is used up; any failure ends the
  // build where it is met.
  void final_here() {
    std::string out_name = next_output_name();
    progress_merge_group(run_counter_);
    output_to_index(nullptr, alp_, bin_, INDEX_OPEN);
    std::vector<run_list_entry> entries;
    group_totals group = read_run_list_group(list_reader_, entries);
    for (int i = 0; i < group.size; ++i) runs_[i].open(entries[static_cast<size_t>(i)].run_name);
    list_group(group, out_name);
    merge_outcome merged = merge_heads(sources_, group.size, to_index_);
    if (merged.checksum != group.checksum) {
      std::printf(reports::CHECKSUMS_DIFFER, group.checksum, merged.checksum);
      const char *run = merged.last_used_up >= 0 ? runs_[merged.last_used_up].name().c_str() : "";
      fail_report({reports::GROUP_CHECKSUM.code, run});
    }
    output_to_index(nullptr, nullptr, nullptr, INDEX_CLOSE);
  }

  const char *letters_;
  int16_t mode_;
  const char *alp_;
  const char *bin_;
  FILE *in_ = nullptr;
  FILE *out_ = nullptr;
  block_line_reader list_reader_;
  run_file_source runs_[MERGE_FAN_IN];
  run_file_source *sources_[MERGE_FAN_IN];  // the runs, by their own type (calls made directly)
  index_sink to_index_;
  int32_t run_counter_ = 0;  // output runs named by this pass
};

}  // namespace

void merge_files(const char *in_list, const char *letters, const char *out_list, int16_t mode,
                 const char *alp, const char *bin) {
  merge_pass pass(in_list, letters, out_list, mode, alp, bin);
  pass.run();
  if (mode == MERGE_FINAL) finish_run_deletions();
}
