// Text files split on workers, issued in list order.
#include "indexer/file_workers.h"

#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/gathered_file.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/noise.h"
#include "indexer/reports.h"
#include "indexer/splitter.h"
#include "indexer/text_format.h"
#include "indexer/titles.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <unistd.h>

namespace {

// What a worker met in a file, in its order, not yet issued.
struct file_item {
  enum class kind { noise, title, run } what;
  split_title title;
  split_run_file run;  // created and written by the worker
};

// One listed file between its worker and the issuing thread.
struct file_slot {
  bool opened = false;                   // the text file is open; STREAM set
  const void *stream = nullptr;
  std::deque<file_item> items;
  int runs_waiting = 0;                  // run items not yet issued
  bool waiting_for_room = false;         // the worker waits for RUNS_WAITING to fall
  int32_t documents = -1;                // known once the scan has ended
  long length = 0;                       // bytes read, once the scan has ended
  int32_t runs = -1;                     // runs of the file, once the scan has ended
  int32_t first_document = -1;           // known once every earlier file's documents are
  int32_t first_run = -1;                // the number of its first run: known with FIRST_DOCUMENT
  int numbered_waiter = -1;              // the worker waiting for FIRST_DOCUMENT, if one is
  bool published = false;                // the worker has handed over a first part
  bool finished = false;                 // nothing more comes
  std::optional<split_failure> failure;  // the file's failure, when FINISHED
};

// Thrown into a worker's splitting when the pass stops.
struct pass_stopping {};

file_workers *running = nullptr;  // the pass whose workers indexer_fail stops

}  // namespace

struct file_workers::shared {
  std::vector<std::string> paths;
  std::vector<file_slot> slots;
  bool separator_entry;
  size_t window;
  int32_t reserved;
  std::string letters;
  std::string directory;  // of the run files
  bool directory_refused;  // hackfile refuses it: no run file is created
  std::set<std::string> made_ahead;  // run files created and not yet issued
  std::mutex mutex;
  std::condition_variable begin;     // a file may be begun, or the pass stops
  // per worker: the first document of the file it waits on is known, or the
  // pass stops (only the worker waiting is woken)
  std::condition_variable numbered[MAX_BUILD_JOBS];
  std::condition_variable room;      // a run was issued, or the pass stops
  std::condition_variable issued;    // the file being issued has more, or the pass stops
  size_t next = 0;                  // the next file to begin
  size_t issuing = 0;               // the file being issued
  bool stopping = false;
  std::vector<std::thread> workers;
  gathered_file list_blocks;  // the run-list lines (issuing thread only)

  void work(int worker);
  void stop();
};

namespace {

// The events of one file: gathered by the worker and handed to the slot
// with each run and at the end, so that the issuing thread wakes once per
// run rather than once per document.
class slot_events final : public split_events {
 public:
  slot_events(file_workers::shared &pass, size_t index, int worker)
      : pass_(pass), index_(index), worker_(worker) {}

  void opened(const void *stream) override { stream_ = stream; }
  void noise_asked() override { gathered_.push_back({file_item::kind::noise, {}, {}}); }
  void document_start(const split_title &title) override {
    gathered_.push_back({file_item::kind::title, title, {}});
  }
  void documents(int32_t documents, long length, int32_t runs) override {
    std::lock_guard<std::mutex> lock(pass_.mutex);
    slot().documents = documents;
    slot().length = length;
    slot().runs = runs;
    // every file whose first document (and first run) is now known
    for (size_t i = index_; i + 1 < pass_.slots.size(); ++i) {
      const file_slot &done = pass_.slots[i];
      if (done.first_document < 0 || done.documents < 0) break;
      file_slot &next = pass_.slots[i + 1];
      next.first_document = done.first_document + done.documents;
      next.first_run = done.first_run + done.runs;
      if (next.numbered_waiter >= 0) pass_.numbered[next.numbered_waiter].notify_one();
    }
  }
  int32_t first_document() override {
    std::unique_lock<std::mutex> lock(pass_.mutex);
    if (!pass_.stopping && slot().first_document < 0) {
      slot().numbered_waiter = worker_;
      pass_.numbered[worker_].wait(lock,
                                   [&] { return pass_.stopping || slot().first_document >= 0; });
      slot().numbered_waiter = -1;
    }
    if (pass_.stopping) throw pass_stopping{};
    if (next_run_ < 0) next_run_ = slot().first_run;
    return slot().first_document;
  }
  // The run is written to its file here, once its name is known (its lines
  // carry the build's document numbers, so FIRST_DOCUMENT has been asked).
  void run(const run_totals &totals, std::string &&lines) override {
    {
      std::unique_lock<std::mutex> lock(pass_.mutex);
      if (slot().runs_waiting >= RUNS_AHEAD) {
        slot().waiting_for_room = true;
        pass_.room.wait(lock, [&] { return pass_.stopping || slot().runs_waiting < RUNS_AHEAD; });
        slot().waiting_for_room = false;
      }
      if (pass_.stopping) throw pass_stopping{};
    }
    file_item item = {file_item::kind::run, {}, {}};
    split_run_file &run = item.run;
    int32_t number = next_run_++;
    run.name = format_text("%s%08x.%s", pass_.directory.c_str(), static_cast<unsigned>(number),
                           pass_.letters.c_str());
    run.list_line = split_run_list_line(totals, pass_.paths[index_].c_str(), pass_.reserved, run.name);
    // the build's thread refuses a run beyond the counter's range, or in a
    // directory hackfile refuses, before it would create it
    if (number < MAX_RUN_FILES && !pass_.directory_refused) split_run_file_write(run, lines);
    std::string().swap(lines);
    const bool created = run.created;
    gathered_.push_back(std::move(item));
    std::lock_guard<std::mutex> lock(pass_.mutex);
    if (created) pass_.made_ahead.insert(gathered_.back().run.name);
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
  file_slot &slot() { return pass_.slots[index_]; }

  // Under the lock: what is gathered goes to the slot.
  void hand_over(bool finished) {
    file_slot &to = slot();
    if (!to.published) {
      to.stream = stream_;
      to.opened = stream_ != nullptr;
    }
    for (file_item &item : gathered_) to.items.push_back(std::move(item));
    gathered_.clear();
    to.finished = finished;
    to.published = true;
    if (pass_.issuing == index_) pass_.issued.notify_one();
  }

  file_workers::shared &pass_;
  size_t index_;
  int worker_;  // the worker splitting the file, 0..jobs - 1
  const void *stream_ = nullptr;
  int32_t next_run_ = -1;  // the number of the file's next run, once known
  std::vector<file_item> gathered_;
};

void stop_running_pass();

}  // namespace

void file_workers::shared::work(int worker) {
  split_scratch scratch;
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex);
      begin.wait(lock, [&] {
        return stopping || (next < paths.size() && next < issuing + window);
      });
      if (stopping) return;
      index = next++;
    }
    slot_events events(*this, index, worker);
    try {
      split_file_apart(paths[index].c_str(), separator_entry && index == 0, events, scratch);
    } catch (const pass_stopping &) {
      return;
    }
  }
}

void file_workers::shared::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  begin.notify_all();
  for (std::condition_variable &waiting : numbered) waiting.notify_all();
  room.notify_all();
  issued.notify_all();
  for (auto &worker : workers)
    if (worker.joinable()) worker.join();
  // The runs the sequential build would not have written yet.
  for (const std::string &name : made_ahead) std::remove(name.c_str());
  made_ahead.clear();
}

namespace {

void stop_running_pass() {
  if (running != nullptr) running->stop();
}

}  // namespace

file_workers::file_workers(std::vector<std::string> paths, int32_t first_document,
                           bool separator_entry, int jobs, int32_t reserved, const char *letters,
                           const char *out_dir)
    : shared_(new shared) {
  shared_->paths = std::move(paths);
  shared_->slots.resize(shared_->paths.size());
  if (!shared_->slots.empty()) {
    shared_->slots[0].first_document = first_document;
    shared_->slots[0].first_run = splitter_runs_written();
  }
  shared_->separator_entry = separator_entry;
  shared_->reserved = reserved;
  shared_->letters = letters;
  const char *directory = split_run_directory(out_dir);
  shared_->directory = directory != nullptr ? directory : "";
  shared_->directory_refused = directory == nullptr;
  out_dir_ = out_dir;
  jobs = std::min(jobs, MAX_BUILD_JOBS);  // one waiting condition per worker
  shared_->window = static_cast<size_t>(jobs) * FILE_WINDOW_PER_JOB;
  for (int i = 0; i < jobs; ++i) shared_->workers.emplace_back([this, i] { shared_->work(i); });
  running = this;
  set_build_workers_stop(stop_running_pass);
}

file_workers::~file_workers() { stop(); }

void file_workers::finish() {
  stop();
  shared_->list_blocks.stop();
  if (shared_->list_blocks.failed()) fail_report(reports::RUN_LIST_WRITE);
}

void file_workers::stop() {
  shared_->stop();
  if (running == this) {
    running = nullptr;
    set_build_workers_stop(nullptr);
  }
}

void file_workers::issue(size_t index, FILE *run_list, const char *index_name) {
  shared &pass = *shared_;
  if (!pass.list_blocks.gathering()) {
    std::fflush(run_list);
    off_t at = lseek(fileno(run_list), 0, SEEK_CUR);
    pass.list_blocks.start(fileno(run_list), at > 0 ? at : 0);
  }
  const char *path = pass.paths[index].c_str();
  file_slot &slot = pass.slots[index];
  std::unique_lock<std::mutex> lock(pass.mutex);
  pass.issuing = index;
  pass.begin.notify_one();  // the window has room for one more file
  pass.issued.wait(lock, [&] { return slot.published; });
  const void *stream = slot.stream;
  if (slot.opened) {
    lock.unlock();
    journal_note_open(stream, path, "rb", "textinput", path);
    lock.lock();
  }
  std::deque<file_item> items;
  for (;;) {
    pass.issued.wait(lock, [&] { return !slot.items.empty() || slot.finished; });
    if (slot.items.empty()) break;
    items.swap(slot.items);
    lock.unlock();
    int runs = 0;
    for (file_item &item : items) {
      switch (item.what) {
        case file_item::kind::noise:
          noise_journal_load();
          break;
        case file_item::kind::title:
          if (item.title.further) advance_document_number();
          doctitle_out_taken(item.title.position, item.title.text, item.title.count,
                             item.title.text_position, index_name);
          break;
        case file_item::kind::run:
          if (item.run.created) {
            std::lock_guard<std::mutex> made(pass.mutex);
            pass.made_ahead.erase(item.run.name);  // from now on the sequential build's too
          }
          issue_split_run(item.run, pass.letters.c_str(), run_list, &pass.list_blocks,
                          out_dir_.c_str());
          ++runs;
          break;
      }
    }
    items.clear();
    lock.lock();
    slot.runs_waiting -= runs;
    if (runs > 0 && slot.waiting_for_room) pass.room.notify_all();
  }
  std::optional<split_failure> failure = std::move(slot.failure);
  long length = slot.length;
  lock.unlock();
  progress_read(static_cast<int>(std::min<long>(length, INT32_MAX)));
  if (failure) split_failure_end(*failure, path);
  journal_note_close(stream, "textinput");
}
