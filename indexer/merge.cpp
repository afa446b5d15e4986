// Merge passes over run lists, and the group merge they share.
#include "indexer/merge.h"

#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/index_files.h"
#include "indexer/index_writer.h"
#include "indexer/journal.h"
#include "indexer/line_order.h"
#include "indexer/line_reader.h"
#include "indexer/reports.h"
#include "indexer/splitter.h"
#include "indexer/text_format.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int RUN_LIST_FIELDS_SKIPPED = 5;  // fields 1-5 of a run-list line are not read
constexpr const char *NO_LETTERS = "(null)";  // stands for the pass letters of the final pass
// The end mark, followed by zero bytes up to a whole key.
constexpr char END_MARK_BYTES[] = "\xff\0\0\0\0\0\0\0\0\0\0\0\0\0\0";
constexpr std::string_view END_MARK(END_MARK_BYTES, 1);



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

// Mode 10: the merged lines go unchanged into the output run, gathered in
// blocks of RUN_OUTPUT_BLOCK bytes so that the stream is written in large
// pieces. A refused write shows in the stream's error flag.
class run_file_sink final : public merge_sink {
 public:
  run_file_sink() : buffer_(new char[RUN_OUTPUT_BLOCK]) {}
  ~run_file_sink() override { delete[] buffer_; }
  run_file_sink(const run_file_sink &) = delete;
  run_file_sink &operator=(const run_file_sink &) = delete;

  // The next lines go to OUT (the previous stream must have been flushed).
  void start(FILE *out) {
    out_ = out;
    used_ = 0;
  }

  void put_line(std::string_view line) override {
    if (line.empty()) return;  // what a run without word lines passes on
    if (line.size() > RUN_OUTPUT_BLOCK - used_) {
      flush();
      if (line.size() > RUN_OUTPUT_BLOCK) {
        std::fwrite(line.data(), 1, line.size(), out_);
        return;
      }
    }
    std::memcpy(buffer_ + used_, line.data(), line.size());
    used_ += line.size();
  }

  // Hands the gathered bytes to the stream.
  void flush() {
    if (used_ > 0) std::fwrite(buffer_, 1, used_, out_);
    used_ = 0;
  }

 private:
  static constexpr size_t RUN_OUTPUT_BLOCK = 64 * 1024;
  char *buffer_;            // RUN_OUTPUT_BLOCK bytes
  size_t used_ = 0;         // bytes gathered, not yet handed to out_
  FILE *out_ = nullptr;
};

// Mode 11: the merged lines go to the index writer, which refuses the
// empty line of a run without word lines.
class index_sink final : public merge_sink {
 public:
  void put_line(std::string_view line) override { index_write_line(line); }
};

// Fields 6 to 8 of a run-list line.
struct run_list_entry {
  long line_count;
  double checksum;
  std::string run_name;
};

// TOTAL + COUNT, held at the limits of a long: counts come from run lists,
// which a damaged file may fill with any number.
long add_line_count(long total, long count) {
  long sum;
  if (!__builtin_add_overflow(total, count, &sum)) return sum;
  return count > 0 ? LONG_MAX : LONG_MIN;
}

void parse_run_list_line(std::string_view line, run_list_entry &entry) {
  size_t at = 0;
  for (int i = 0; i < RUN_LIST_FIELDS_SKIPPED; ++i) next_field(line, at);
  std::string count(next_field(line, at));
  std::string checksum(next_field(line, at));
  entry.run_name.assign(next_field(line, at));
  entry.line_count = std::strtol(count.c_str(), nullptr, 10);
  entry.checksum = std::strtod(checksum.c_str(), nullptr);
}

// One head of the group merge: the key of its current line (the end mark
// once the run is used up).
struct merge_key_head {
  line_key key;
  bool used_up;
};

// The order of the group merge: the line order, a used-up run after every
// line (also after a word line that itself begins with the end mark's byte
// 255: a marker of high bytes can make one), and between heads of the same
// line the lower index first, so that the smallest head is the one a scan
// from the first head would find.
inline bool goes_before(const merge_key_head *heads, int a, int b) {
  const merge_key_head &x = heads[a];
  const merge_key_head &y = heads[b];
  if (x.used_up || y.used_up) return !x.used_up || (y.used_up && a < b);
  return line_key_before(x.key, y.key, a < b);
}

// The heads of a group in merge order: entry 0 names the smallest. When the
// smallest has moved on to its next line, one comparison with the second
// keeps it in front (a run usually gives several lines in a row), else a
// binary search over the rest finds its new place.
class head_order {
 public:
  head_order(const merge_key_head *heads, int count) : heads_(heads), count_(count) {
    for (int i = 0; i < count; ++i) {
      int at = i;
      while (at > 0 && goes_before(heads_, i, order_[at - 1])) {
        order_[at] = order_[at - 1];
        --at;
      }
      order_[at] = i;
    }
  }

  int smallest() const { return order_[0]; }

  // The smallest head has a new line: puts the heads in order again.
  void reorder() {
    int moved = order_[0];
    if (count_ == 1 || goes_before(heads_, moved, order_[1])) return;
    // order_[1] goes before MOVED: find the first entry after it that MOVED
    // goes before
    int low = 2, high = count_;
    while (low < high) {
      int middle = (low + high) / 2;
      if (goes_before(heads_, moved, order_[middle])) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    std::memmove(order_, order_ + 1, static_cast<size_t>(low - 1) * sizeof order_[0]);
    order_[low - 1] = moved;
  }

 private:
  const merge_key_head *heads_;
  int count_;                   // 1..MERGE_FAN_IN
  int order_[MERGE_FAN_IN] = {};
};

// The group merge over sources of type SOURCE into a sink of type SINK:
// merge_group's work, with the calls made directly when the types are the
// run files' own.
template <typename Source, typename Sink>
merge_outcome merge_heads(Source *const *sources, int count, Sink &sink) {
  merge_key_head heads[MERGE_FAN_IN];
  for (int i = 0; i < count; ++i) {
    heads[i].used_up = false;
    std::string_view &line = heads[i].key.line;
    if (!sources[i]->next_line(line)) line = {};
    heads[i].key = line_key_of(line);
  }
  merge_outcome outcome = {0.0, -1};
  if (count == 0) return outcome;
  // Sums of whole numbers: an integer holds the same value as the double.
  uint64_t checksum = 0;
  head_order order(heads, count);
  for (;;) {
    int least = order.smallest();
    merge_key_head &head = heads[least];
    if (head.used_up) break;
    std::string_view &line = head.key.line;
    sink.put_line(line);
    if (!line.empty()) checksum += static_cast<unsigned char>(line[0]);
    if (!sources[least]->next_line(line)) {
      line = END_MARK;
      head.used_up = true;
      sources[least]->used_up();
      outcome.last_used_up = least;
    }
    if constexpr (Source::LINES_HAVE_SLACK) {
      head.key = line_key_of_slack(line);
    } else {
      head.key = line_key_of(line);
    }
    order.reorder();
  }
  outcome.checksum = static_cast<double>(checksum);
  return outcome;
}

}  // namespace

merge_outcome merge_group(merge_source *const *sources, int count, merge_sink &sink) {
  return merge_heads(sources, count, sink);
}

namespace {

// What the run-list lines of one group say: its runs, their lines and the
// sum of their checksums.
struct group_totals {
  int size = 0;
  long line_total = 0;
  double checksum = 0;
};

// One merge pass: its two lists, the runs of the group being merged and
// the two sinks.
class merge_pass {
 public:
  // Opens the run list IN_LIST and the output list OUT_LIST (the merge
  // log, one of the index files, in mode 11).
  merge_pass(const char *in_list, const char *letters, const char *out_list, int16_t mode,
             const char *alp, const char *bin)
      : letters_(letters), mode_(mode), alp_(alp), bin_(bin) {
    in_ = fopenlog(in_list, "rb", "in_log_file", in_list);
    if (in_ == nullptr) fail_console(reports::INPUT_LOG_OPEN, in_list);
    out_ = mode == MERGE_FINAL ? open_index_file(out_list, "wb", "out_log_file", out_list)
                               : fopenlog(out_list, "wb", "out_log_file", out_list);
    if (out_ == nullptr) fail_console(reports::OUTPUT_LOG_OPEN, out_list);
    if (mode != MERGE_INTERMEDIATE && mode != MERGE_FINAL) fail_console(reports::MERGE_MODE);
    list_reader_.start(in_);
    for (int i = 0; i < MERGE_FAN_IN; ++i) sources_[i] = &runs_[i];
  }

  // The name of the next output run "%08x.%s"; refuses the pass before the
  // counter would name a run a second time.
  std::string next_output_name() {
    if (run_counter_ >= MAX_RUN_FILES)
      fail_console(reports::TOO_MANY_MERGE_RUNS, static_cast<long>(MAX_RUN_FILES));
    return format_text("%08x.%s", static_cast<unsigned>(run_counter_++),
                       letters_ != nullptr ? letters_ : NO_LETTERS);
  }

  // Mode 11 merges one group only.
  bool done() const { return done_; }
  int32_t groups_named() const { return run_counter_; }

  // Where the group goes: the index (mode 11, no stream) or the new run
  // NAME, created and noted as a run of this build.
  FILE *open_output(const std::string &name) {
    if (mode_ == MERGE_FINAL) {
      output_to_index(nullptr, alp_, bin_, INDEX_OPEN);
      done_ = true;
      return nullptr;
    }
    FILE *out_run = fopenlog(name.c_str(), "wb", "output_file", name.c_str());
    if (out_run == nullptr) fail_console(reports::RUN_CREATE, name.c_str());
    note_run_file(name);
    std::setvbuf(out_run, nullptr, _IONBF, 0);  // the sink hands it whole blocks
    return out_run;
  }

  // Opens the next (up to MERGE_FAN_IN) runs of the list.
  group_totals take_group() {
    group_totals group;
    std::string_view line;
    while (group.size < MERGE_FAN_IN && list_reader_.read(line)) {
      parse_run_list_line(line, entry_);
      group.checksum += entry_.checksum;
      group.line_total = add_line_count(group.line_total, entry_.line_count);
      runs_[group.size++].open(entry_.run_name);
    }
    return group;
  }

  // The group's line on the output list, at the start of its output run
  // and (with the steps shown) on the console.
  void list_group(const group_totals &group, FILE *out_run, const std::string &name) {
    std::string list_line = format_text("* 000 000 000 000 %06ld %.15g %s\r\n", group.line_total,
                                        group.checksum, name.c_str());
    bool listed = std::fputs(list_line.c_str(), out_) >= 0 && std::fflush(out_) == 0;
    if (out_run != nullptr) std::fputs(list_line.c_str(), out_run);
    if (console_shows_steps())
      std::printf(reports::MERGE_GROUP, group.line_total, group.checksum, name.c_str());
    if (!listed) fail_console(reports::LOG_WRITE);
  }

  // Merges the group into OUT_RUN (or the index) and ends the build when
  // the checksum of what it passed on differs from the runs' (report 11,
  // naming the run used up last).
  void merge_and_check(const group_totals &group, FILE *out_run) {
    to_run_.start(out_run);
    merge_outcome merged = out_run != nullptr ? merge_heads(sources_, group.size, to_run_)
                                              : merge_heads(sources_, group.size, to_index_);
    // What the group wrote is with the stream, also when the build ends here.
    if (out_run != nullptr) to_run_.flush();
    if (merged.checksum == group.checksum) return;
    std::printf(reports::CHECKSUMS_DIFFER, group.checksum, merged.checksum);
    const char *run = merged.last_used_up >= 0 ? runs_[merged.last_used_up].name().c_str() : "";
    fail_report({reports::GROUP_CHECKSUM.code, run});
  }

  // Ends the group's output: closes the index, or the run NAME (a write the
  // system refused shows at its flush).
  void close_output(FILE *out_run, const std::string &name) {
    if (out_run == nullptr) {
      output_to_index(nullptr, nullptr, nullptr, INDEX_CLOSE);
      return;
    }
    bool written = std::fflush(out_run) == 0 && !std::ferror(out_run);
    indx_fclose(out_run, "output_file");
    if (!written) fail_console(reports::RUN_FILE_WRITE, name.c_str());
  }

  void close_lists() {
    indx_fclose(in_, "in_log_file");
    indx_fclose(out_, "out_log_file");
  }

 private:
  const char *letters_;
  int16_t mode_;
  const char *alp_;
  const char *bin_;
  FILE *in_ = nullptr;
  FILE *out_ = nullptr;
  block_line_reader list_reader_;
  run_list_entry entry_;
  run_file_source runs_[MERGE_FAN_IN];
  run_file_source *sources_[MERGE_FAN_IN];  // the runs, by their own type (calls made directly)
  index_sink to_index_;
  run_file_sink to_run_;
  int32_t run_counter_ = 0;  // output runs named by this pass
  bool done_ = false;
};

}  // namespace

void merge_files(const char *in_list, const char *letters, const char *out_list, int16_t mode,
                 const char *alp, const char *bin) {
  merge_pass pass(in_list, letters, out_list, mode, alp, bin);
  for (;;) {
    std::string out_name = pass.next_output_name();
    if (pass.done()) break;
    progress_merge_group(pass.groups_named());
    FILE *out_run = pass.open_output(out_name);
    group_totals group = pass.take_group();
    pass.list_group(group, out_run, out_name);
    pass.merge_and_check(group, out_run);
    pass.close_output(out_run, out_name);
    if (group.size != MERGE_FAN_IN) break;
  }
  pass.close_lists();
}
