// Text files split on workers, issued in list order.
#include "indexer/file_workers.h"

#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/first_numbers.h"
#include "indexer/gathered_file.h"
#include "indexer/indexing_pass.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/noise.h"
#include "indexer/reports.h"
#include "indexer/split_issue.h"
#include "indexer/splitter.h"
#include "indexer/text_format.h"
#include "indexer/thread_guard.h"
#include "indexer/titles.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <unistd.h>

namespace {

// A run a worker formed. Its file is written once its file's first
// document and first run are known: by the worker that formed it when they
// are known by then, else (PARKED) by the first worker free to take it once
// they are, or by the issuing thread when it gets there first.
struct pending_run {
  enum class state { parked, writing, written };
  state now = state::parked;
  size_t slot = 0;             // the listed file's index
  int32_t index_in_file = 0;   // 0 for the file's first run
  run_totals totals = {};
  split_run_lines lines;       // freed once written
  split_run_file file = {};    // name, list line, stream, created, written
  size_t held = 0;             // bytes of LINES counted in the pass's HELD while parked
};

// What a worker met in a file, in its order, not yet issued.
struct file_item {
  enum class kind { noise, title, run } what;
  split_title title;
  std::shared_ptr<pending_run> run;
};

// One listed file between its worker and the issuing thread: a place of
// the pass's ring, which holds the files begun and not yet issued.
struct file_slot {
  size_t file = SIZE_MAX;                // the listed file's index
  std::string path;
  bool opened = false;                   // the text file is open
  std::deque<file_item> items;
  int runs_waiting = 0;                  // run items not yet issued
  bool waiting_for_room = false;         // the worker waits for RUNS_WAITING to fall
  long length = 0;                       // bytes read, once the scan has ended
  int32_t first_document = -1;           // known once every earlier file's documents are
  int32_t first_run = -1;                // the number of its first run: known with FIRST_DOCUMENT
  // its runs formed before FIRST_DOCUMENT was known, not yet taken to be written
  std::vector<std::shared_ptr<pending_run>> parked;
  bool published = false;                // the worker has handed over a first part
  bool finished = false;                 // nothing more comes
  std::optional<split_failure> failure;  // the file's failure, when FINISHED
};

// Thrown into a worker's splitting when the pass stops.
struct pass_stopping {};

}  // namespace

struct file_workers::shared {
  size_t files;                  // on the source list
  source_list_reader ahead;      // the entries of the files to begin
  std::vector<file_slot> slots;  // file I in slots[I % WINDOW]
  bool separator_entry;
  size_t window;
  int32_t reserved;
  std::string letters;
  std::string directory;  // of the run files
  bool directory_refused;  // hackfile refuses it: no run file is created
  std::mutex mutex;
  std::condition_variable begin;     // a file may be begun, a run written, or the pass stops
  std::condition_variable room;      // a run was issued, or the pass stops
  std::condition_variable issued;    // the file being issued has more, or the pass stops
  std::deque<std::shared_ptr<pending_run>> ready;  // parked runs whose names are known now
  size_t held = 0;  // bytes of parked runs and of titles not yet issued
  size_t next = 0;                  // the next file to begin
  size_t issuing = 0;               // the file being issued
  first_numbers numbers{{0, 0}};  // of the files as they tell their counts
  bool stopping = false;
  // what a worker met that it cannot go on after (no memory, a failure of
  // its own): the issuing thread ends the build with it
  std::exception_ptr fault;
  std::vector<std::thread> workers;
  std::optional<thread_guard> guard;  // a failure of the build stops the pass first
  gathered_file list_blocks;  // the run-list lines (issuing thread only)

  void work();
  void work_on_files();
  void stop();

  file_slot &slot_of(size_t file) { return slots[file % window]; }

  // Under the lock: begins the next file, whose index it returns.
  size_t begin_next();
  // Under the lock: FILE holds DOCUMENTS documents and RUNS runs; the files
  // whose first documents that makes known have their parked runs ready
  // to be written.
  void tell_counts(size_t file, int32_t documents, int32_t runs);

  // Under the lock: claims RUN, parked, to be written by the caller, with
  // its file's first document and first run.
  void claim(pending_run &run, int32_t &first_document, int32_t &first_run) {
    run.now = pending_run::state::writing;
    first_document = slot_of(run.slot).first_document;
    first_run = slot_of(run.slot).first_run;
  }
  // Without the lock: numbers, names and writes the claimed RUN.
  void write_run(pending_run &run, int32_t first_document, int32_t first_run);
  // Under the lock: RUN is written.
  void written(pending_run &run) {
    run.now = pending_run::state::written;
    held -= run.held;
    run.held = 0;
    if (issuing == run.slot) issued.notify_one();
  }
  // Without the lock: claims and writes RUN when it is still parked.
  void write_if_parked(pending_run &run, std::unique_lock<std::mutex> &lock);
};

void file_workers::shared::write_run(pending_run &run, int32_t first_document, int32_t first_run) {
  split_number_run(run.lines, static_cast<uint32_t>(first_document));
  int32_t number = first_run + run.index_in_file;
  split_run_file &file = run.file;
  file.name = format_text("%s%08x.%s", directory.c_str(), static_cast<unsigned>(number),
                          letters.c_str());
  file.list_line =
      split_run_list_line(run.totals, slot_of(run.slot).path.c_str(), reserved, file.name);
  // the build's thread refuses a run beyond the counter's range, or in a
  // directory hackfile refuses, before it would create it
  if (number < MAX_RUN_FILES && !directory_refused) {
    note_run_file_ahead(file.name);  // before it is made: a stop removes it
    split_run_file_write(file, run.lines.body);
  }
  std::string().swap(run.lines.body);
  std::vector<uint32_t>().swap(run.lines.entries);
}

size_t file_workers::shared::begin_next() {
  size_t index = next++;
  file_slot &slot = slot_of(index);  // its last file is issued
  slot = file_slot();
  slot.file = index;
  source_entry entry;
  if (ahead.next(entry)) slot.path = std::move(entry.path);
  if (index == numbers.frontier()) {
    slot.first_document = numbers.frontier_numbers().document;
    slot.first_run = numbers.frontier_numbers().run;
  }
  return index;
}

void file_workers::shared::tell_counts(size_t file, int32_t documents, int32_t runs) {
  numbers.tell(file, documents, runs, [&](size_t known, file_numbers first) {
    if (known >= next) return;  // not begun: begin_next takes its numbers
    file_slot &after = slot_of(known);
    after.first_document = first.document;
    after.first_run = first.run;
    if (after.parked.empty()) return;
    for (auto &run : after.parked) ready.push_back(std::move(run));
    after.parked.clear();
    begin.notify_all();
  });
}

void file_workers::shared::write_if_parked(pending_run &run, std::unique_lock<std::mutex> &lock) {
  if (run.now != pending_run::state::parked || slot_of(run.slot).first_document < 0) return;
  int32_t first_document, first_run;
  claim(run, first_document, first_run);
  lock.unlock();
  write_run(run, first_document, first_run);
  lock.lock();
  written(run);
}

namespace {

// The events of one file: gathered by the worker and handed to the slot
// with each run and at the end, so that the issuing thread wakes once per
// run rather than once per document.
class slot_events final : public split_events {
 public:
  slot_events(file_workers::shared &pass, size_t index) : pass_(pass), index_(index) {}

  void opened(const void *) override { opened_ = true; }
  void noise_asked() override { gathered_.push_back({file_item::kind::noise, {}, {}}); }
  void document_start(const split_title &title) override {
    gathered_.push_back({file_item::kind::title, title, {}});
  }
  void documents(int32_t documents, long length, int32_t runs) override {
    std::lock_guard<std::mutex> lock(pass_.mutex);
    slot().length = length;
    pass_.tell_counts(index_, documents, runs);
  }
  int32_t known_first_document() override {
    std::lock_guard<std::mutex> lock(pass_.mutex);
    return slot().first_document;
  }
  // The run's file is written here when its name is known; else the run
  // waits, parked, and the worker goes on.
  void run(const run_totals &totals, split_run_lines &lines) override {
    auto run = std::make_shared<pending_run>();
    run->slot = index_;
    run->index_in_file = runs_told_++;
    run->totals = totals;
    run->lines = std::move(lines);
    std::unique_lock<std::mutex> lock(pass_.mutex);
    if (slot().runs_waiting >= RUNS_AHEAD) {
      slot().waiting_for_room = true;
      pass_.room.wait(lock, [&] { return pass_.stopping || slot().runs_waiting < RUNS_AHEAD; });
      slot().waiting_for_room = false;
    }
    if (pass_.stopping) throw pass_stopping{};
    if (slot().first_document < 0) {
      run->held = run->lines.body.size();
      pass_.held += run->held;
      slot().parked.push_back(run);
    } else {
      int32_t first_document, first_run;
      pass_.claim(*run, first_document, first_run);
      lock.unlock();
      pass_.write_run(*run, first_document, first_run);
      lock.lock();
      pass_.written(*run);
    }
    gathered_.push_back({file_item::kind::run, {}, std::move(run)});
    ++slot().runs_waiting;
    hand_over(false);
  }
  void failed(split_failure &&failure) override {
    std::lock_guard<std::mutex> lock(pass_.mutex);
    slot().failure = std::move(failure);
    hand_over(true);
  }
  void done() override {
    std::lock_guard<std::mutex> lock(pass_.mutex);
    hand_over(true);
  }

 private:
  file_slot &slot() { return pass_.slot_of(index_); }

  // Under the lock: what is gathered goes to the slot.
  void hand_over(bool finished) {
    file_slot &to = slot();
    if (!to.published) to.opened = opened_;
    for (file_item &item : gathered_) {
      if (item.what == file_item::kind::title) pass_.held += sizeof item.title;
      to.items.push_back(std::move(item));
    }
    gathered_.clear();
    to.finished = finished;
    to.published = true;
    if (pass_.issuing == index_) pass_.issued.notify_one();
  }

  file_workers::shared &pass_;
  size_t index_;
  bool opened_ = false;
  int32_t runs_told_ = 0;  // runs of the file formed so far
  std::vector<file_item> gathered_;
};

}  // namespace

void file_workers::shared::work() {
  try {
    work_on_files();
  } catch (const pass_stopping &) {
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!fault) fault = std::current_exception();
    issued.notify_all();
  }
}

void file_workers::shared::work_on_files() {
  split_scratch scratch;
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex);
      begin.wait(lock, [&] {
        return stopping || !ready.empty() ||
               (next < files && next < issuing + window &&
                (held < HELD_BUDGET || next == issuing));
      });
      if (stopping) return;
      if (!ready.empty()) {  // a parked run first: the issuing thread may wait for it
        std::shared_ptr<pending_run> run = std::move(ready.front());
        ready.pop_front();
        write_if_parked(*run, lock);
        continue;
      }
      index = begin_next();
    }
    slot_events events(*this, index);
    // the path stays while the file is not issued
    split_file_apart(slot_of(index).path.c_str(), separator_entry && index == 0, events,
                     scratch);
  }
}

void file_workers::shared::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  begin.notify_all();
  room.notify_all();
  issued.notify_all();
  for (auto &worker : workers)
    if (worker.joinable()) worker.join();
  // The runs the sequential build would not have written yet (also one
  // whose stream could not be had after the file was made).
  remove_run_files_ahead();
}

file_workers::file_workers(int32_t first_document, bool separator_entry, int jobs,
                           int32_t reserved, const char *letters, const char *out_dir)
    : shared_(new shared) {
  shared_->files = source_list_count();
  shared_->numbers = first_numbers({first_document, splitter_runs_written()});
  shared_->separator_entry = separator_entry;
  shared_->reserved = reserved;
  shared_->letters = letters;
  const char *directory = split_run_directory(out_dir);
  shared_->directory = directory != nullptr ? directory : "";
  shared_->directory_refused = directory == nullptr;
  out_dir_ = out_dir;
  shared_->window = static_cast<size_t>(jobs) * FILE_WINDOW_PER_JOB;
  shared_->slots.resize(shared_->window);
  shared_->guard.emplace([this] { stop(); }, thread_end::stop);
  for (int i = 0; i < jobs; ++i)
    if (!start_build_thread(shared_->workers, [this] { shared_->work(); })) break;
}

bool file_workers::started() const { return !shared_->workers.empty(); }

namespace {

// Ends the build with the fault a worker met; LOCK (the pass's) is given up
// first, since the end stops the workers.
[[noreturn]] void end_at_fault(file_workers::shared &pass, std::unique_lock<std::mutex> &lock) {
  std::exception_ptr fault = pass.fault;
  lock.unlock();
  fail_with_fault(fault);
}

}  // namespace

file_workers::~file_workers() { stop(); }

void file_workers::finish() {
  stop();
  shared_->list_blocks.stop();
  if (shared_->list_blocks.failed()) fail_report(reports::RUN_LIST_WRITE);
}

void file_workers::stop() { shared_->stop(); }

void file_workers::issue(size_t index, FILE *run_list, const char *index_name) {
  shared &pass = *shared_;
  if (!pass.list_blocks.gathering()) {
    std::fflush(run_list);
    off_t at = lseek(fileno(run_list), 0, SEEK_CUR);
    pass.list_blocks.start(fileno(run_list), at > 0 ? at : 0);
  }
  file_slot &slot = pass.slot_of(index);
  std::unique_lock<std::mutex> lock(pass.mutex);
  pass.issuing = index;
  pass.begin.notify_one();  // the window has room for one more file
  pass.issued.wait(lock, [&] { return (slot.file == index && slot.published) || pass.fault; });
  if (!(slot.file == index && slot.published)) end_at_fault(pass, lock);
  const char *path = slot.path.c_str();  // kept while the file is issued
  const bool opened = slot.opened;
  lock.unlock();
  // (the lock is given up first: an end of the build here stops the workers)
  file_issue issue(path, pass.reserved, pass.letters.c_str(), run_list, &pass.list_blocks,
                   out_dir_.c_str(), index_name);
  const void *shown =
      opened ? journal_note_worker_open(path, "rb", "textinput", path) : nullptr;
  lock.lock();
  std::deque<file_item> items;
  for (;;) {
    pass.issued.wait(lock, [&] { return !slot.items.empty() || slot.finished || pass.fault; });
    if (slot.items.empty() && !slot.finished) end_at_fault(pass, lock);
    if (slot.items.empty()) break;
    items.swap(slot.items);
    lock.unlock();
    int runs = 0;
    size_t titles = 0;
    for (file_item &item : items) {
      switch (item.what) {
        case file_item::kind::noise:
          issue.noise();
          break;
        case file_item::kind::title:
          ++titles;
          issue.title(item.title);
          break;
        case file_item::kind::run: {
          pending_run &run = *item.run;
          {
            std::unique_lock<std::mutex> made(pass.mutex);
            pass.write_if_parked(run, made);
            pass.issued.wait(made, [&] {
              return run.now == pending_run::state::written || pass.fault;
            });
            if (run.now != pending_run::state::written) end_at_fault(pass, made);
          }
          issue.run_made_ahead(run.file);  // the sequential build's from now on
          ++runs;
          break;
        }
      }
    }
    items.clear();
    lock.lock();
    slot.runs_waiting -= runs;
    pass.held -= titles * sizeof(split_title);
    if (titles > 0) pass.begin.notify_all();
    if (runs > 0 && slot.waiting_for_room) pass.room.notify_all();
  }
  std::optional<split_failure> failure = std::move(slot.failure);
  long length = slot.length;
  lock.unlock();
  progress_read(static_cast<int>(std::min<long>(length, INT32_MAX)));
  if (failure) issue.fail(*failure);
  if (shown != nullptr) journal_note_worker_close(shown, "textinput");
}
