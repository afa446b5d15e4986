// Merge passes over run lists, and the group merge they share.
#include "indexer/merge.h"

#include "format/alp_line.h"
#include "format/fd_io.h"
#include "format/index_format.h"
#include "format/text_bytes.h"
#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/index_files.h"
#include "indexer/index_writer.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/key_split.h"
#include "indexer/line_order.h"
#include "indexer/line_reader.h"
#include "indexer/reports.h"
#include "indexer/run_name_set.h"
#include "indexer/splitter.h"
#include "indexer/text_format.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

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

// The name of output run NUMBER of a pass writing LETTERS: "%08x.%s".
std::string group_run_name(size_t number, const char *letters) {
  return format_text("%08x.%s", static_cast<unsigned>(number), letters);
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
    if constexpr (requires { sink.put_keyed(head.key); }) {
      sink.put_keyed(head.key);  // a sink that looks at the order takes the key made already
    } else {
      sink.put_line(line);
    }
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

// ---- an intermediate pass on several workers --------------------------------
//
// The groups of a pass are independent: workers merge them, each into its own
// output run, while this thread alone issues, group by group in the order of
// the pass, what the sequential pass shows: the journal entries (the opens,
// the closes in the order the runs were used up), the run-list lines, the
// console lines, the deletion of the used-up runs and the first failure. A
// worker opens, reads, writes and closes files, and nothing else: it deletes
// nothing, journals nothing and prints nothing. At most GROUP_WINDOW_PER_JOB
// groups per worker are ahead of the one being issued, so the runs merged
// but not yet deleted stay few.

constexpr int GROUP_WINDOW_PER_JOB = 2;
// Threads that delete used-up runs: one per this many workers. The system
// deletes the files of a folder one at a time but frees their contents
// side by side, which takes longer.
constexpr int DELETERS_PER_JOBS = 2;

// A run file a worker reads: opened without a journal entry, closed (not
// deleted) when used up; the order of the closes is noted for the journal.
class group_run_source final : public merge_source {
 public:
  static constexpr bool LINES_HAVE_SLACK = LINE_READ_SLACK >= LINE_KEY_BYTES;

  // Opens NAME and passes over its run-list line; nullptr when it cannot be
  // opened, else the stream (which the journal shows).
  FILE *open(const std::string &name, int index, std::vector<int> *closes) {
    handle_ = open_run_for_reading(name);
    if (handle_ == nullptr) return nullptr;
    index_ = index;
    closes_ = closes;
    std::setvbuf(handle_, nullptr, _IONBF, 0);
    reader_.start(handle_);
    std::string_view list_line;
    reader_.read(list_line);
    return handle_;
  }

  bool next_line(std::string_view &line) override {
    return handle_ != nullptr && reader_.read(line);
  }

  void used_up() override { close(); }

  // Closes the run if it is open, noting the close.
  void close() {
    if (handle_ == nullptr) return;
    std::fclose(handle_);
    handle_ = nullptr;
    closes_->push_back(index_);
  }

 private:
  static FILE *open_run_for_reading(const std::string &name) {
    return open_regular_stream(name.c_str(), "rb");
  }

  FILE *handle_ = nullptr;
  int index_ = 0;
  std::vector<int> *closes_ = nullptr;
  block_line_reader reader_;
};

// One group of the pass: what the issuing thread gives, what the worker
// found.
struct parallel_group {
  // given
  size_t index = 0;            // the group's place in the pass
  int size = 0;                // runs in the group, 0..MERGE_FAN_IN
  run_list_entry runs[MERGE_FAN_IN];
  bool owned[MERGE_FAN_IN] = {};  // the run is one this build created
  std::string out_name;
  std::string list_line;       // its run-list line, CR LF included
  double in_checksum = 0;
  long line_total = 0;
  // found by the worker
  bool begun = false;                // taken by a worker, which may have made its output
  bool done = false;
  const void *out_stream = nullptr;  // nullptr: the output run could not be created
  const void *in_streams[MERGE_FAN_IN] = {};
  int opened = 0;                    // runs opened; below SIZE when one could not be
  std::vector<int> closes;           // runs in the order they were used up
  merge_outcome merged = {0.0, -1};
  bool written = false;              // the output run was written and flushed whole
  std::exception_ptr fault;          // what ended the worker's merge of it (no memory)
};

// The pass's shared state between the issuing thread and the workers: the
// groups given and not yet issued, in a ring of the window's size (nothing
// is held per run of the pass).
class group_scheduler {
 public:
  explicit group_scheduler(int jobs)
      : window_(static_cast<size_t>(jobs) * GROUP_WINDOW_PER_JOB), groups_(window_) {
    for (int i = 0; i < jobs; ++i)
      if (!start_build_thread(workers_, [this] { work(); })) break;
    running_ = this;
    set_build_workers_stop([] { running_->stop(); });
  }

  // At least one worker runs (the system gave threads).
  bool started() const { return !workers_.empty(); }
  ~group_scheduler() {
    stop();
    if (running_ == this) {
      running_ = nullptr;
      set_build_workers_stop(nullptr);
    }
  }
  group_scheduler(const group_scheduler &) = delete;
  group_scheduler &operator=(const group_scheduler &) = delete;

  // Groups the issuing thread may give ahead of the one it issues.
  size_t window() const { return window_; }

  // Gives the next group of the pass (GROUP.INDEX, 0, 1, ... in turn, at
  // most the window ahead of the one being issued) to the workers.
  void give(parallel_group &&group) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      groups_[group.index % window_] = std::move(group);
      ++given_;
    }
    more_.notify_one();
  }

  // The group G once it is given; nullptr when it is not, or it is issued.
  parallel_group *given(size_t g) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (g >= given_ || g < issued_) return nullptr;
    return &groups_[g % window_];
  }

  // Waits until group G (given) is merged (or has failed) and lets the
  // window move on. When a worker failed outside a group first, a record
  // of that failure (its FAULT) stands for the group, which a worker may
  // still be merging.
  parallel_group &wait_for(size_t g) {
    std::unique_lock<std::mutex> lock(mutex_);
    issued_ = g;
    parallel_group &group = groups_[g % window_];
    finished_.wait(lock, [&] { return group.done || fault_; });
    if (!group.done) {
      failed_.fault = fault_;
      return failed_;
    }
    return group;
  }

  // No group is begun any more; returns once the workers have ended.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    more_.notify_all();
    for (auto &worker : workers_)
      if (worker.joinable()) worker.join();
  }

 private:
  void work() {
    try {
      work_on_groups();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!fault_) fault_ = std::current_exception();
      finished_.notify_all();
    }
  }

  void work_on_groups() {
    run_file_sink sink;
    group_run_source sources[MERGE_FAN_IN];
    group_run_source *pointers[MERGE_FAN_IN];
    for (int i = 0; i < MERGE_FAN_IN; ++i) pointers[i] = &sources[i];
    for (;;) {
      size_t g;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        more_.wait(lock, [&] { return stopping_ || next_ < given_; });
        if (stopping_) return;
        g = next_++;
        groups_[g % window_].begun = true;
      }
      parallel_group result;
      try {
        result = groups_[g % window_];  // the given part; nobody writes it now
        merge_one(result, sources, pointers, sink);
      } catch (...) {
        result.fault = std::current_exception();
      }
      bool faulted = static_cast<bool>(result.fault);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        parallel_group &group = groups_[g % window_];
        if (faulted) {
          // what the issuing thread needs to end the build here
          group.out_stream = result.out_stream;
          group.fault = result.fault;
        } else {
          group = std::move(result);
        }
        group.done = true;
      }
      finished_.notify_all();
      if (faulted) return;  // its sources may be left open: it takes no more groups
    }
  }

  void merge_one(parallel_group &group, group_run_source *sources, group_run_source **pointers,
                 run_file_sink &sink) {
    FILE *out = create_run(group.out_name);
    group.out_stream = out;
    if (out == nullptr) return;
    std::setvbuf(out, nullptr, _IONBF, 0);
    for (int i = 0; i < group.size; ++i) {
      FILE *in = group.owned[i] ? sources[i].open(group.runs[i].run_name, i, &group.closes)
                                : nullptr;
      if (in == nullptr) break;
      group.in_streams[i] = in;
      group.opened = i + 1;
    }
    if (group.opened < group.size) {
      for (int i = 0; i < group.opened; ++i) sources[i].close();
      group.closes.clear();
      std::fclose(out);
      return;
    }
    std::fputs(group.list_line.c_str(), out);
    sink.start(out);
    group.merged = merge_heads(pointers, group.size, sink);
    sink.flush();
    group.written = std::fflush(out) == 0 && !std::ferror(out);
    std::fclose(out);
  }

  static FILE *create_run(const std::string &name) {
    return open_regular_stream(name.c_str(), "wb");
  }

  const size_t window_;
  std::vector<parallel_group> groups_;  // group G in groups_[G % window_]
  std::mutex mutex_;
  std::condition_variable more_;      // a group may be begun, or the workers are to stop
  std::condition_variable finished_;  // a group is done
  size_t next_ = 0;                   // the next group to begin
  size_t given_ = 0;                  // groups given
  size_t issued_ = 0;                 // the group being issued
  bool stopping_ = false;
  std::exception_ptr fault_;          // what a worker met outside a group (no memory)
  parallel_group failed_;             // what wait_for gives for a group then
  std::vector<std::thread> workers_;
  static inline group_scheduler *running_ = nullptr;  // whose workers indexer_fail stops
};

// Deletes the used-up runs of the passes on threads of their own, so that
// the issuing thread does not wait for the system (a pass may use up
// thousands). Nothing looks at those files again, and no later pass writes
// their names: before the build ends, done or failed, every run handed
// over is deleted, so the files left are the sequential build's.
class run_deleter {
 public:
  explicit run_deleter(int threads) {
    for (int i = 0; i < threads; ++i)
      if (!start_build_thread(threads_, [this] { work(); })) break;
  }
  ~run_deleter() { finish(); }
  run_deleter(const run_deleter &) = delete;
  run_deleter &operator=(const run_deleter &) = delete;

  // Deletes the files NAMES (taken over).
  void remove(std::vector<std::string> &names) {
    if (names.empty()) return;
    if (threads_.empty()) {  // no thread could be had: deleted here
      for (const std::string &name : names) std::remove(name.c_str());
      names.clear();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::string &name : names) waiting_.push_back(std::move(name));
    }
    names.clear();
    more_.notify_all();
  }

  // Returns once every file handed over is deleted and the thread has ended.
  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    more_.notify_all();
    for (std::thread &thread : threads_)
      if (thread.joinable()) thread.join();
  }

 private:
  void work() {
    std::vector<std::string> taken;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        more_.wait(lock, [&] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty()) return;  // ending, and nothing left
        // a share of what waits, so that the other threads find some too
        size_t share = std::max<size_t>(1, waiting_.size() / threads_.size());
        try {
          taken.assign(std::make_move_iterator(waiting_.end() - static_cast<long>(share)),
                       std::make_move_iterator(waiting_.end()));
        } catch (...) {  // no memory for the share: one name at a time
          taken.clear();
          std::remove(waiting_.back().c_str());
          share = 1;
        }
        waiting_.resize(waiting_.size() - share);
      }
      for (const std::string &name : taken) std::remove(name.c_str());
      taken.clear();
    }
  }

  std::mutex mutex_;
  std::condition_variable more_;     // names handed over, or the end
  std::vector<std::string> waiting_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

// The deleting threads of the build's intermediate passes: they go on
// deleting while the next passes merge, and are waited for when the final
// pass ends or the build fails (stop_build_workers).
std::unique_ptr<run_deleter> build_deletions;

void finish_build_deletions() {
  set_build_deletions_drain(nullptr);
  if (build_deletions != nullptr) build_deletions->finish();
  build_deletions.reset();
}

run_deleter &build_deleter() {
  if (build_deletions == nullptr) {
    build_deletions = std::make_unique<run_deleter>(std::max(1, build_jobs() / DELETERS_PER_JOBS));
    set_build_deletions_drain(finish_build_deletions);
  }
  return *build_deletions;
}

// The intermediate pass over the open run list IN into the open run list
// OUT, on build_jobs() workers, with the bytes of the sequential pass. False
// (IN rewound, nothing done) when the list names a run twice or a run of the
// names this pass writes: the sequential pass then takes it as it is.
bool merge_groups_in_parallel(FILE *in, FILE *out, const char *letters) {
  // The list read once to count its runs and to see that no run is named
  // twice or by a name this pass writes; then again group by group.
  size_t run_count = 0;
  {
    run_name_set names;
    block_line_reader list_reader;
    list_reader.start(in);
    std::string_view line;
    run_list_entry entry;
    bool distinct = true;
    while (list_reader.read(line)) {
      parse_run_list_line(line, entry);
      ++run_count;
      if (!names.insert(entry.run_name)) distinct = false;
    }
    // After every full group of ten one more group, empty at the end of the list.
    const size_t groups = run_count / MERGE_FAN_IN + 1;
    for (size_t g = 0; distinct && g < groups && g < static_cast<size_t>(MAX_RUN_FILES); ++g)
      if (names.contains(group_run_name(g, letters))) distinct = false;
    if (!distinct || groups > static_cast<size_t>(MAX_RUN_FILES)) {
      std::rewind(in);
      return false;
    }
  }
  std::rewind(in);
  block_line_reader list_reader;
  list_reader.start(in);
  const size_t group_count = run_count / MERGE_FAN_IN + 1;
  // Group G as the issuing thread gives it: its runs, whether each is one
  // this build created (only those are read and deleted; no group changes
  // which those are for a later one, as the names are all different), its
  // output run and run-list line.
  auto read_next_group = [&](size_t g) {
    parallel_group group;
    group.index = g;
    group.size = static_cast<int>(std::min<size_t>(MERGE_FAN_IN, run_count - g * MERGE_FAN_IN));
    group.out_name = group_run_name(g, letters);
    std::string_view line;
    for (int i = 0; i < group.size; ++i) {
      run_list_entry &run = group.runs[i];
      if (list_reader.read(line)) parse_run_list_line(line, run);
      group.owned[i] = is_run_file_of_build(run.run_name);
      group.in_checksum += run.checksum;
      group.line_total = add_line_count(group.line_total, run.line_count);
    }
    group.list_line = format_text("* 000 000 000 000 %06ld %.15g %s\r\n", group.line_total,
                                  group.in_checksum, group.out_name.c_str());
    return group;
  };

  group_scheduler scheduler(build_jobs());
  if (!scheduler.started()) {  // no thread could be had: the sequential pass
    std::rewind(in);
    return false;
  }
  size_t given = 0;
  run_deleter &deleter = build_deleter();
  std::vector<std::string> used_up;  // the group's runs to delete
  // Before the build ends at group G: the workers stop, the runs used up so
  // far are deleted, and the groups after it, which the sequential pass
  // never reached, leave no output run.
  auto end_at = [&](size_t g) {
    scheduler.stop();
    deleter.remove(used_up);
    finish_build_deletions();
    for (size_t later = g + 1; later < given; ++later) {
      parallel_group *group = scheduler.given(later);
      if (group != nullptr && group->begun) unlink(group->out_name.c_str());
    }
  };
  // The output run of group G, when a worker may have made it and it is
  // not noted (a noted run goes with the build's failure). After end_at.
  auto remove_unnoted = [&](size_t g) {
    parallel_group *group = scheduler.given(g);
    if (group != nullptr && group->begun && !is_run_file_of_build(group->out_name))
      unlink(group->out_name.c_str());
  };
  size_t g = 0;
  try {
    for (; g < group_count; ++g) {
      for (; given < group_count && given < g + scheduler.window(); ++given)
        scheduler.give(read_next_group(given));
      progress_merge_group(static_cast<int>(g + 1));
      parallel_group &group = scheduler.wait_for(g);
      const char *name = group.out_name.c_str();
      if (group.fault) {
        std::exception_ptr fault = group.fault;
        end_at(g);  // the workers have ended: the group's own output is known
        remove_unnoted(g);
        fail_with_fault(fault);
      }
      if (group.out_stream == nullptr) {
        end_at(g);
        remove_unnoted(g);
        fail_console(reports::RUN_CREATE, name);
      }
      note_run_file(group.out_name);
      journal_note_open(group.out_stream, name, "wb", "output_file", name);
      for (int i = 0; i < group.opened; ++i) {
        const char *run = group.runs[i].run_name.c_str();
        journal_note_open(group.in_streams[i], run, "rb", "FileData[count].handle", run);
      }
      if (group.opened < group.size) {
        end_at(g);
        fail_console(reports::RUN_OPEN, group.runs[group.opened].run_name.c_str());
      }
      bool listed = std::fputs(group.list_line.c_str(), out) >= 0 && std::fflush(out) == 0;
      if (console_shows_steps())
        std::printf(reports::MERGE_GROUP, group.line_total, group.in_checksum, name);
      if (!listed) {
        end_at(g);
        fail_console(reports::LOG_WRITE);
      }
      for (int closed : group.closes) {
        const std::string &run = group.runs[closed].run_name;
        journal_note_close(group.in_streams[closed], "FileDataPoint[0]->handle");
        if (forget_run_file(run)) used_up.push_back(run);
      }
      deleter.remove(used_up);
      if (group.merged.checksum != group.in_checksum) {
        end_at(g);
        std::printf(reports::CHECKSUMS_DIFFER, group.in_checksum, group.merged.checksum);
        const char *run =
            group.merged.last_used_up >= 0 ? group.runs[group.merged.last_used_up].run_name.c_str()
                                           : "";
        fail_report({reports::GROUP_CHECKSUM.code, run});
      }
      journal_note_close(group.out_stream, "output_file");
      if (!group.written) {
        end_at(g);
        fail_console(reports::RUN_FILE_WRITE, name);
      }
    }
  } catch (...) {
    // no memory on this thread: group G's output run goes with the later
    // ones, unless it is noted (then the build's failure removes it)
    end_at(g);
    remove_unnoted(g);
    throw;
  }
  return true;
}

// ---- the final pass on several workers ---------------------------------------
//
// The group's key range is cut into parts (key_split.h), a few per worker
// (each worker takes the next part when it is done with one), so that a
// word's lines all fall into one part. Each part merges its byte
// range of every run into a piece of the alphabetic and of the binary
// index: the first part straight into the index files (its place is their
// beginning), every other one into blocks of its own that go to scratch
// files once they fill. With every part merged, the places of the pieces
// are known: each is copied to its place, the offsets of its alphabetic
// lines raised by the postings of the parts before it. Only then does this
// thread issue what the sequential pass shows, in its order: the journal
// entries of the opens and of the closes in the order the runs were used
// up, the merge log's line, the console line and the deletions.
//
// The parts are worth it only when they give the sequential pass's bytes.
// Whenever anything could differ (a run that cannot be opened or read, lines
// out of order, a word whose entry would span two parts, the checksums
// differing, a write refused, an index of more than 2 GB), the parts are
// dropped before anything is shown and the sequential pass runs from the
// start: it meets the failure where it always does.

constexpr size_t PART_READ_BLOCK = 32 * 1024;  // bytes a part reads of a run at a time
constexpr size_t PIECE_BLOCK = 64 * 1024;      // bytes a piece gathers before it is written
constexpr size_t SCRATCH_COPY_BYTES = 4 * PIECE_BLOCK;  // bytes of a scratch file copied at a time
constexpr int PARTS_PER_JOB = 2;               // parts per worker, taken as each is done
constexpr const char *PIECE_LETTERS = "ZZZ";   // scratch files are named as runs of no pass

// The lines of bytes [begin, end) of a run (END at a line start or the end
// of the file), read with pread into two buffers in turn: a refill moves
// the unread bytes into the other buffer, so the line handed out before the
// current one stays where it is until the next refill. The sink compares
// each line with the one before it.
class range_line_source final : public merge_source {
 public:
  static constexpr bool LINES_HAVE_SLACK = LINE_READ_SLACK >= LINE_KEY_BYTES;

  range_line_source() = default;
  ~range_line_source() override {
    std::free(buffers_[0]);
    std::free(buffers_[1]);
  }
  range_line_source(const range_line_source &) = delete;
  range_line_source &operator=(const range_line_source &) = delete;

  // False when no buffer can be had.
  bool start(int fd, uint64_t begin, uint64_t end) {
    fd_ = fd;
    next_read_ = begin;
    stop_ = end;
    begin_ = end_ = 0;
    failed_ = false;
    if (buffer_ == nullptr && !grow(PART_READ_BLOCK)) return false;
    return true;
  }

  bool next_line(std::string_view &line) override {
    const void *lf = std::memchr(buffer_ + begin_, '\n', end_ - begin_);
    if (lf == nullptr) return read_on(line);
    take(line, static_cast<size_t>(static_cast<const char *>(lf) - buffer_) + 1);
    return true;
  }

  // Every byte of the range was read.
  bool sound() const { return !failed_ && next_read_ == stop_; }

 private:
  void take(std::string_view &line, size_t stop) {
    line = std::string_view(buffer_ + begin_, stop - begin_);
    begin_ = stop;
  }

  bool read_on(std::string_view &line) {
    size_t searched = begin_;
    for (;;) {
      const void *lf = std::memchr(buffer_ + searched, '\n', end_ - searched);
      if (lf != nullptr) {
        take(line, static_cast<size_t>(static_cast<const char *>(lf) - buffer_) + 1);
        return true;
      }
      size_t seen = end_ - begin_;
      if (!refill()) break;
      searched = begin_ + seen;
    }
    if (begin_ == end_) return false;
    take(line, end_);  // the file's last line, without LF
    return true;
  }

  // Both buffers of CAPACITY bytes (and the slack), the unread bytes kept.
  bool grow(size_t capacity) {
    for (char *&buffer : buffers_) {
      char *grown = static_cast<char *>(std::malloc(capacity + LINE_READ_SLACK));
      if (grown == nullptr) return false;
      std::memset(grown + capacity, 0, LINE_READ_SLACK);
      if (buffer == buffer_ && buffer != nullptr) std::memcpy(grown, buffer_, end_);
      std::free(buffer);
      if (buffer == buffer_) buffer_ = grown;
      buffer = grown;
    }
    if (buffer_ == nullptr) buffer_ = buffers_[0];
    capacity_ = capacity;
    return true;
  }

  // Moves the unread bytes to the front of the other buffer (growing both
  // when they would fill it) and reads more after them.
  bool refill() {
    if (next_read_ >= stop_ || failed_) return false;
    size_t left = end_ - begin_;
    if (left == capacity_ && !grow(2 * capacity_)) {
      failed_ = true;
      return false;
    }
    char *other = buffer_ == buffers_[0] ? buffers_[1] : buffers_[0];
    std::memcpy(other, buffer_ + begin_, left);
    buffer_ = other;
    begin_ = 0;
    end_ = left;
    size_t want = static_cast<size_t>(std::min<uint64_t>(capacity_ - end_, stop_ - next_read_));
    ssize_t got = pread_fully(fd_, buffer_ + end_, want, next_read_);
    if (got != static_cast<ssize_t>(want)) {  // a read error, or the run shrank
      failed_ = true;
      return false;
    }
    end_ += want;
    next_read_ += want;
    return true;
  }

  int fd_ = -1;
  uint64_t next_read_ = 0;  // file position of the next byte to read
  uint64_t stop_ = 0;       // end of the range
  char *buffers_[2] = {nullptr, nullptr};  // capacity_ + LINE_READ_SLACK bytes each
  char *buffer_ = nullptr;  // the one being read
  size_t capacity_ = 0;
  size_t begin_ = 0;        // begin_..end_ not yet handed out
  size_t end_ = 0;
  bool failed_ = false;
};

// What one part writes into one index file: a block gathered in memory,
// written when full to the file itself at its running offset (the first
// part) or to a scratch file of its own, which is named as a run of no pass
// and removed at once, so that no name is left behind.
class index_piece {
 public:
  index_piece() = default;
  ~index_piece() {
    std::free(block_);
    if (scratch_ >= 0) close(scratch_);
  }
  index_piece(const index_piece &) = delete;
  index_piece &operator=(const index_piece &) = delete;

  // DIRECT >= 0: the piece is the beginning of that file. NUMBER names the
  // scratch file. False when no block can be had.
  bool start(int direct, unsigned number) {
    direct_ = direct;
    number_ = number;
    block_ = static_cast<char *>(std::malloc(PIECE_BLOCK));
    return block_ != nullptr;
  }

  char *room(size_t length) {
    if (length > PIECE_BLOCK - used_) flush();
    return block_ + used_;
  }
  void added(size_t length) { used_ += length; }

  void add(const char *bytes, size_t length) {
    if (length > PIECE_BLOCK) {  // longer than any block: written on its own
      flush();
      write_out(bytes, length);
      return;
    }
    std::memcpy(room(length), bytes, length);
    used_ += length;
  }

  uint64_t size() const { return written_ + used_; }
  bool failed() const { return failed_; }

  // The first part's piece: the bytes still gathered go to their place.
  void finish_in_place() { flush(); }

  // Copies the piece to FD at BASE. With RAISE, each line's offset (the
  // alphabetic index: the ten columns before the count) is raised by
  // OFFSET_BASE on the way.
  bool copy_to(int fd, uint64_t base, bool raise, uint32_t offset_base) {
    if (failed_) return false;
    if (!raise) {
      if (!copy_scratch(fd, base)) return false;
      return pwrite_fully(fd, block_, used_, base + written_);
    }
    // The scratch file in blocks, then the gathered tail; whole lines are
    // raised and written, a line cut by a block is carried to the next.
    std::vector<char> bytes;
    uint64_t read = 0, out = base;
    size_t carried = 0;
    for (;;) {
      bool last = read == written_;
      size_t more = last ? used_ : static_cast<size_t>(std::min<uint64_t>(PIECE_BLOCK, written_ - read));
      bytes.resize(carried + more);
      if (last) {
        if (more > 0) std::memcpy(bytes.data() + carried, block_, more);
      } else if (pread_fully(scratch_, bytes.data() + carried, more, read) != static_cast<ssize_t>(more)) {
        return false;
      }
      read += last ? 0 : more;
      size_t whole = raise_lines(bytes.data(), carried + more, offset_base);
      if (!pwrite_fully(fd, bytes.data(), whole, out)) return false;
      out += whole;
      carried = carried + more - whole;
      if (carried > 0) std::memmove(bytes.data(), bytes.data() + whole, carried);
      if (last) return carried == 0;
    }
  }

 private:
  void flush() {
    if (used_ > 0) write_out(block_, used_);
    used_ = 0;
  }

  void write_out(const char *bytes, size_t length) {
    if (failed_) return;
    if (direct_ >= 0) {
      failed_ = !pwrite_fully(direct_, bytes, length, written_);
    } else {
      if (scratch_ < 0 && !open_scratch()) {
        failed_ = true;
        return;
      }
      failed_ = !pwrite_fully(scratch_, bytes, length, written_);
    }
    written_ += length;
  }

  bool open_scratch() {
    std::string name = format_text("%08x.%s", number_, PIECE_LETTERS);
    enter_file_creation();
    scratch_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    leave_file_creation();
    if (scratch_ < 0) return false;
    unlink(name.c_str());
    return true;
  }

  // The scratch file's bytes to FD at BASE, a few blocks at a time.
  bool copy_scratch(int fd, uint64_t base) {
    if (written_ == 0) return true;
    std::vector<char> bytes(SCRATCH_COPY_BYTES);
    for (uint64_t at = 0; at < written_;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(SCRATCH_COPY_BYTES, written_ - at));
      if (pread_fully(scratch_, bytes.data(), n, at) != static_cast<ssize_t>(n) ||
          !pwrite_fully(fd, bytes.data(), n, base + at))
        return false;
      at += n;
    }
    return true;
  }

  // Raises the offset of every whole line of BYTES by OFFSET_BASE; returns
  // the bytes of those lines.
  static size_t raise_lines(char *bytes, size_t size, uint32_t offset_base) {
    if (size == 0) return 0;
    size_t start = 0;
    for (;;) {
      char *lf = static_cast<char *>(std::memchr(bytes + start, '\n', size - start));
      if (lf == nullptr) return start;
      size_t stop = static_cast<size_t>(lf - bytes) + 1;
      index_alp_raise_offset(bytes + start, stop - start, static_cast<long>(offset_base));
      start = stop;
    }
  }

  int direct_ = -1;
  unsigned number_ = 0;
  char *block_ = nullptr;  // PIECE_BLOCK bytes
  size_t used_ = 0;
  uint64_t written_ = 0;   // bytes written to the file or the scratch file
  int scratch_ = -1;
  bool failed_ = false;
};

// One part of the final pass: its keys, and what its merge found.
struct final_part {
  // given
  int index = 0;
  const std::string *low = nullptr;   // its lines sort at or after this key (nullptr: all)
  const std::string *high = nullptr;  // and before this one (nullptr: all)
  // found
  bool sound = false;       // every read and write done, every line in order
  uint64_t postings = 0;
  uint64_t checksum = 0;
  std::string first_word;   // of its first entry
  std::string last_word;    // of its last entry
  index_piece alp;
  index_piece bin;
};

// The index writer's work for one part: entries with offsets from the
// part's beginning, postings as they come.
class part_index_sink final : public merge_sink {
 public:
  explicit part_index_sink(final_part &part) : part_(part) {}

  void put_line(std::string_view line) override { put_keyed(line_key_of(line)); }

  // Each line is compared with the one before it (still valid: see
  // range_line_source), the first with the part's lower key and the last
  // with its upper key: the merge of runs in order is in order.
  void put_keyed(const line_key &key) {
    std::string_view line = key.line;
    if (seen_) {
      if (line_key_before(key, previous_, false)) in_order_ = false;
    } else {
      seen_ = true;
      if (part_.low != nullptr && line < *part_.low) in_order_ = false;
    }
    previous_ = key;
    std::string_view word;
    uint32_t posting = 0;
    if (!index_line_fields(line, word, posting)) return;
    if (!in_entry_) {
      part_.first_word.assign(word);
      start_entry(word);
      in_entry_ = true;
    } else if (word != word_) {
      end_entry();
      start_entry(word);
    }
    index_put_posting(posting, reinterpret_cast<unsigned char *>(part_.bin.room(INDEX_POSTING_BYTES)));
    part_.bin.added(INDEX_POSTING_BYTES);
    ++count_;
    ++part_.postings;
  }

  // False when the lines were not in order.
  bool finish() {
    if (seen_ && part_.high != nullptr && previous_.line >= *part_.high) in_order_ = false;
    if (in_entry_) {
      end_entry();
      part_.last_word = word_;
    }
    return in_order_;
  }

 private:
  void start_entry(std::string_view word) {
    word_.assign(word);
    part_.alp.add(word.data(), word.size());
    char *text = part_.alp.room(INDEX_ALP_AFTER_WORD_ROOM);
    part_.alp.added(index_alp_put_after_word(
        word.size(), static_cast<long>(INDEX_POSTING_BYTES * part_.postings), text));
    count_ = 0;
  }

  void end_entry() {
    char *text = part_.alp.room(INDEX_ALP_NUMBER_ROOM);
    part_.alp.added(index_alp_put_count(count_, text));
  }

  final_part &part_;
  line_key previous_ = {0, 0, {}};  // of the line passed on last
  bool seen_ = false;      // a line was passed on
  bool in_order_ = true;
  std::string word_;  // of the open entry
  bool in_entry_ = false;
  long count_ = 0;    // postings of the open entry
};

// Merges PART's byte range of every run of EXTENTS; the first part writes
// into ALP and BIN themselves.
void merge_final_part(final_part &part, const std::vector<run_extent> &extents, int alp,
                      int bin) {
  range_line_source sources[MERGE_FAN_IN];
  range_line_source *pointers[MERGE_FAN_IN];
  int count = 0;
  for (const run_extent &extent : extents) {
    uint64_t begin = extent.begin, end = extent.end;
    if ((part.low != nullptr && !run_extent_lower_bound(extent, *part.low, begin)) ||
        (part.high != nullptr && !run_extent_lower_bound(extent, *part.high, end)))
      return;
    if (begin >= end) continue;
    if (!sources[count].start(extent.fd, begin, end)) return;
    pointers[count] = &sources[count];
    ++count;
  }
  unsigned number = 2 * static_cast<unsigned>(part.index);
  if (!part.alp.start(part.index == 0 ? alp : -1, number) ||
      !part.bin.start(part.index == 0 ? bin : -1, number + 1))
    return;
  part_index_sink sink(part);
  part.checksum = static_cast<uint64_t>(merge_heads(pointers, count, sink).checksum);
  bool in_order = sink.finish();
  if (part.index == 0) {
    part.alp.finish_in_place();
    part.bin.finish_in_place();
  }
  bool sound = in_order && !part.alp.failed() && !part.bin.failed();
  for (int i = 0; i < count; ++i) sound = sound && sources[i].sound();
  part.sound = sound;
}

// Runs WORK(i) for every i in 0..TASKS-1 on at most WORKERS threads (this
// one among them, and fewer when the system gives no more), each taking
// the next task when it is done with one: on a machine shared with other
// work some threads run slower than others. A task that throws (no memory)
// is left as it stands: every task's result says "not done" until it is.
template <typename Work>
void on_workers(int workers, int tasks, const Work &work) {
  std::atomic<int> next{0};
  auto take = [&] {
    for (int task; (task = next.fetch_add(1)) < tasks;) {
      try {
        work(task);
      } catch (...) {
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 1; i < std::min(workers, tasks); ++i)
    if (!start_build_thread(threads, take)) break;
  take();
  for (auto &thread : threads) thread.join();
}

// The runs of the final group, opened without journal entries: the
// journal shows their streams once the pass is issued.
struct final_runs {
  std::vector<FILE *> streams;
  std::vector<run_extent> extents;
  ~final_runs() {
    for (FILE *stream : streams)
      if (stream != nullptr) std::fclose(stream);
  }
};

// What the parts wrote, put together: the pieces copied to their places in
// ALP and BIN. False when the parts do not give the sequential pass's bytes
// or a write failed; IN_CHECKSUM is the group's.
bool assemble_final_parts(std::vector<final_part> &parts, double in_checksum, int alp, int bin) {
  uint64_t postings = 0, checksum = 0;
  const std::string *last_word = nullptr;  // of the last entry before the part
  std::vector<uint64_t> bin_base, alp_base;
  uint64_t alp_size = 0;
  for (final_part &part : parts) {
    if (!part.sound) return false;
    // the first entry would continue the one before it: the sequential
    // writer makes one entry of the two
    if (part.postings > 0) {
      if (last_word != nullptr && *last_word == part.first_word) return false;
      last_word = &part.last_word;
    }
    bin_base.push_back(INDEX_POSTING_BYTES * postings);
    alp_base.push_back(alp_size);
    postings += part.postings;
    checksum += part.checksum;
    alp_size += part.alp.size();
  }
  if (static_cast<double>(checksum) != in_checksum) return false;
  // offsets are 32-bit numbers
  if (INDEX_POSTING_BYTES * postings > static_cast<uint64_t>(INT32_MAX)) return false;
  if (postings == 0) {  // no entry: the count that ends none
    char text[INDEX_ALP_NUMBER_ROOM];
    return pwrite_fully(alp, text, index_alp_put_count(0, text), 0);
  }
  // The two files in parallel: the system takes the writes of one file one
  // after another.
  const int pieces = static_cast<int>(parts.size()) - 1;
  std::vector<char> copied(2 * static_cast<size_t>(pieces), 0);
  // The files at their full sizes first: the system then writes the
  // pieces without finding room for each.
  (void)fallocate(bin, 0, 0, static_cast<off_t>(INDEX_POSTING_BYTES * postings));
  (void)fallocate(alp, 0, 0, static_cast<off_t>(alp_size));
  on_workers(build_jobs(), 2 * pieces, [&](int task) {
    size_t p = static_cast<size_t>(task % pieces) + 1;
    copied[static_cast<size_t>(task)] =
        task < pieces ? parts[p].bin.copy_to(bin, bin_base[p], false, 0)
                      : parts[p].alp.copy_to(alp, alp_base[p], true, static_cast<uint32_t>(bin_base[p]));
  });
  for (char done : copied)
    if (!done) return false;
  return true;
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
    if (mode != MERGE_FINAL) note_run_list(out_list);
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
    return group_run_name(static_cast<size_t>(run_counter_++),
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
    note_run_file(name);  // before it is made: a failure from then on removes it
    FILE *out_run = fopenlog(name.c_str(), "wb", "output_file", name.c_str());
    if (out_run == nullptr) fail_console(reports::RUN_CREATE, name.c_str());
    std::setvbuf(out_run, nullptr, _IONBF, 0);  // the sink hands it whole blocks
    return out_run;
  }

  // The next (up to MERGE_FAN_IN) lines of the list: their totals, and
  // their entries appended to ENTRIES.
  group_totals read_group(std::vector<run_list_entry> &entries) {
    group_totals group;
    std::string_view line;
    while (group.size < MERGE_FAN_IN && list_reader_.read(line)) {
      parse_run_list_line(line, entry_);
      group.checksum += entry_.checksum;
      group.line_total = add_line_count(group.line_total, entry_.line_count);
      entries.push_back(entry_);
      ++group.size;
    }
    return group;
  }

  // Opens the next (up to MERGE_FAN_IN) runs of the list.
  group_totals take_group() {
    std::vector<run_list_entry> entries;
    group_totals group = read_group(entries);
    for (int i = 0; i < group.size; ++i) runs_[i].open(entries[static_cast<size_t>(i)].run_name);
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

  // An intermediate pass on several workers (merge_groups_in_parallel):
  // false, and nothing done, when it is not one or cannot be one.
  bool merged_on_workers() {
    if (mode_ != MERGE_INTERMEDIATE || build_jobs() <= 1) return false;
    if (merge_groups_in_parallel(in_, out_, letters_)) return true;
    list_reader_.start(in_);
    return false;
  }

  // The final pass on several workers (assemble_final_parts): false, and
  // nothing shown, when it is not one or its parts would not give the
  // sequential pass's bytes (the run list is then read again from the start).
  bool final_on_workers() {
    if (mode_ != MERGE_FINAL || build_jobs() <= 1) return false;
    if (final_in_parts()) return true;
    run_counter_ = 0;
    std::rewind(in_);
    list_reader_.start(in_);
    return false;
  }

  void close_lists() {
    indx_fclose(in_, "in_log_file");
    indx_fclose(out_, "out_log_file");
  }

 private:
  // The group merged in parts and issued, or false with nothing shown.
  bool final_in_parts() {
    // the group as take_group reads it
    std::vector<run_list_entry> entries;
    group_totals group = read_group(entries);
    std::set<std::string> names;
    for (const run_list_entry &entry : entries)
      if (!is_run_file_of_build(entry.run_name) || !names.insert(entry.run_name).second)
        return false;
    if (alp_ == nullptr || bin_ == nullptr || !is_ascii_alnum(alp_[0]) || !is_ascii_alnum(bin_[0]))
      return false;
    const std::string out_name = next_output_name();
    progress_merge_group(groups_named());

    final_runs runs;
    std::vector<std::string> last_lines(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      FILE *stream = open_regular_stream(entries[i].run_name.c_str(), "rb");
      if (stream == nullptr) return false;
      runs.streams.push_back(stream);
      run_extent extent;
      if (!run_extent_of(fileno(stream), extent) ||
          !run_extent_last_line(extent, last_lines[i]))
        return false;
      runs.extents.push_back(extent);
    }
    // The order the runs are used up in: by their last lines (a run without
    // lines first), the earlier run first among equal ones.
    std::vector<size_t> used_up(entries.size());
    for (size_t i = 0; i < used_up.size(); ++i) used_up[i] = i;
    std::stable_sort(used_up.begin(), used_up.end(),
                     [&](size_t a, size_t b) { return last_lines[a] < last_lines[b]; });

    FILE *alpha = open_index_file_unjournalled(alp_, "wb");
    FILE *binary = open_index_file_unjournalled(bin_, "wb");
    auto drop = [&] {
      if (alpha != nullptr) std::fclose(alpha);
      if (binary != nullptr) std::fclose(binary);
      return false;
    };
    if (alpha == nullptr || binary == nullptr) return drop();
    std::vector<std::string> keys;
    if (!choose_split_keys(runs.extents, PARTS_PER_JOB * build_jobs(), keys)) return drop();
    std::vector<final_part> parts(keys.size() + 1);
    for (size_t p = 0; p < parts.size(); ++p) {
      parts[p].index = static_cast<int>(p);
      parts[p].low = p > 0 ? &keys[p - 1] : nullptr;
      parts[p].high = p < keys.size() ? &keys[p] : nullptr;
    }
    on_workers(build_jobs(), static_cast<int>(parts.size()), [&](int p) {
      merge_final_part(parts[static_cast<size_t>(p)], runs.extents, fileno(alpha), fileno(binary));
    });
    if (!assemble_final_parts(parts, group.checksum, fileno(alpha), fileno(binary))) return drop();

    // What the sequential pass shows, in its order.
    journal_note_open(alpha, alp_, "wb", "alpha_index", alp_);
    journal_note_open(binary, bin_, "wb", "binary_index", bin_);
    for (size_t i = 0; i < entries.size(); ++i) {
      const char *name = entries[i].run_name.c_str();
      journal_note_open(runs.streams[i], name, "rb", "FileData[count].handle", name);
    }
    list_group(group, nullptr, out_name);
    std::vector<const char *> deleted;
    for (size_t i : used_up) {
      journal_note_close(runs.streams[i], "FileDataPoint[0]->handle");
      std::fclose(runs.streams[i]);
      runs.streams[i] = nullptr;
      if (forget_run_file(entries[i].run_name)) deleted.push_back(entries[i].run_name.c_str());
    }
    // Nothing can fail between the deletions: they are made together (a
    // large file takes a while to delete).
    on_workers(build_jobs(), static_cast<int>(deleted.size()),
               [&](int i) { std::remove(deleted[static_cast<size_t>(i)]); });
    journal_note_close(alpha, "alpha_index");
    journal_note_close(binary, "binary_index");
    std::fclose(alpha);
    std::fclose(binary);
    done_ = true;
    return true;
  }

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
  if (!pass.merged_on_workers() && !pass.final_on_workers()) {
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
  }
  pass.close_lists();
  if (mode == MERGE_FINAL) finish_build_deletions();
}
