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
#include "indexer/ordered_work.h"
#include "indexer/reports.h"
#include "indexer/split_issue.h"
#include "indexer/splitter.h"
#include "indexer/text_format.h"
#include "indexer/thread_guard.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// A run a worker formed. Its file is written once its file's first
// document and first run are known: by the worker that formed it when they
// are known by then, else (PARKED) by the worker that makes them known, by
// the file's own worker at its next run, or by the issuing thread when it
// gets there first.
struct pending_run {
  enum class state { parked, writing, written };
  state now = state::parked;
  size_t file_index = 0;       // the listed file's index
  const std::string *path = nullptr;  // its path (its job's, kept until the file is issued)
  int32_t index_in_file = 0;   // 0 for the file's first run
  run_totals totals = {};
  split_run_lines lines;       // freed once written
  split_run_file file = {};    // name, list line, created, written
  size_t held = 0;             // bytes of LINES counted in the pass's HELD while parked
  std::exception_ptr fault;    // what its writing threw
};

// What a worker met in a file, in its order.
struct file_item {
  enum class kind { noise, title, run } what;
  split_title title;
  std::shared_ptr<pending_run> run;
};

// One listed file: given to the workers in list order, split by one of
// them, issued by the build's thread.
struct file_job {
  size_t index = 0;
  std::string path;
  bool opened = false;                   // the text file could be opened
  std::vector<file_item> items;
  long length = 0;                       // bytes read, once the scan has ended
  std::optional<split_failure> failure;  // the file's failure
};

// Thrown into a worker's splitting when the pass stops.
struct pass_stopping {};

}  // namespace

struct file_workers::shared {
  size_t files;              // on the source list
  source_list_reader ahead;  // the entries of the files still to give
  bool separator_entry;
  int32_t reserved;
  std::string letters;
  std::string directory;    // of the run files
  bool directory_refused;   // hackfile refuses it: no run file is created
  std::atomic<size_t> held{0};  // bytes of parked runs and of titles not yet issued
  gathered_file list_blocks;    // the run-list lines (issuing thread only)

  // The numbers of the files as they tell their counts, and the runs
  // parked while they are not known.
  std::mutex mutex;
  std::condition_variable known;  // numbers known, a run written, or the pass stops
  first_numbers numbers{{0, 0}};
  std::map<size_t, file_numbers> firsts;  // of the files known and not yet issued
  std::map<size_t, std::vector<std::shared_ptr<pending_run>>> parked;
  bool stopping = false;

  std::unique_ptr<ordered_work<file_job>> work;
  // taken after WORK's own: a failure of the build stops the pass (its
  // waiting workers woken) before the threads are ended
  std::optional<thread_guard> guard;

  // Gives the workers the next files while the window and the budget have room.
  void give_files();
  void stop();

  // Under the lock: FILE holds DOCUMENTS documents and RUNS runs; the
  // parked runs of the files that makes known go to TO_WRITE.
  void tell_counts(size_t file, int32_t documents, int32_t runs,
                   std::vector<std::shared_ptr<pending_run>> &to_write);
  // Under the lock: claims RUN, parked, to be written by the caller, with
  // its file's numbers (FIRST). False when it is not parked or not known.
  bool claim(pending_run &run, file_numbers &first) {
    auto found = firsts.find(run.file_index);
    if (run.now != pending_run::state::parked || found == firsts.end()) return false;
    run.now = pending_run::state::writing;
    first = found->second;
    return true;
  }
  // Without the lock: numbers, names and writes the claimed RUN; then, under
  // the lock, marks it written.
  void write_claimed(pending_run &run, file_numbers first);
  // Without the lock: claims and writes each of RUNS that is still parked.
  void write_parked(std::vector<std::shared_ptr<pending_run>> &runs);
  // Without the lock: before FILE is begun, waits while its numbers are not
  // known and the parked runs and the titles not yet issued hold
  // HELD_BUDGET bytes (its runs would be parked too); the files whose
  // numbers are known go on, and so free that room. Throws pass_stopping
  // when the pass stops.
  void wait_for_room(size_t file) {
    std::unique_lock<std::mutex> lock(mutex);
    known.wait(lock, [&] { return stopping || held < HELD_BUDGET || firsts.count(file) != 0; });
    if (stopping) throw pass_stopping{};
  }
  // Without the lock: BYTES held no more (under the lock, so that a
  // worker waiting for room sees it).
  void free_held(size_t bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      held -= bytes;
    }
    known.notify_all();
  }
};

void file_workers::shared::write_claimed(pending_run &run, file_numbers first) {
  try {
    split_number_run(run.lines, static_cast<uint32_t>(first.document));
    int32_t number = first.run + run.index_in_file;
    split_run_file &file = run.file;
    file.name = format_text("%s%08x.%s", directory.c_str(), static_cast<unsigned>(number),
                            letters.c_str());
    file.list_line = split_run_list_line(run.totals, run.path->c_str(), reserved, file.name);
    // the build's thread refuses a run beyond the counter's range, or in a
    // directory hackfile refuses, before it would create it
    if (number < MAX_RUN_FILES && !directory_refused) {
      note_run_file_ahead(file.name);  // before it is made: a stop removes it
      split_run_file_write(file, run.lines.body);
    }
  } catch (...) {
    run.fault = std::current_exception();
  }
  std::string().swap(run.lines.body);
  std::vector<uint32_t>().swap(run.lines.entries);
  {
    std::lock_guard<std::mutex> lock(mutex);
    run.now = pending_run::state::written;
    held -= run.held;
    run.held = 0;
  }
  known.notify_all();
}

void file_workers::shared::write_parked(std::vector<std::shared_ptr<pending_run>> &runs) {
  for (auto &run : runs) {
    file_numbers first;
    bool claimed;
    {
      std::lock_guard<std::mutex> lock(mutex);
      claimed = claim(*run, first);
    }
    if (claimed) write_claimed(*run, first);
  }
  runs.clear();
}

void file_workers::shared::tell_counts(size_t file, int32_t documents, int32_t runs,
                                       std::vector<std::shared_ptr<pending_run>> &to_write) {
  numbers.tell(file, documents, runs, [&](size_t now_known, file_numbers first) {
    firsts[now_known] = first;
    auto found = parked.find(now_known);
    if (found == parked.end()) return;
    for (auto &run : found->second) to_write.push_back(std::move(run));
    parked.erase(found);
  });
  known.notify_all();
}

void file_workers::shared::give_files() {
  while (work->given() < files && work->has_room() &&
         (held < HELD_BUDGET || work->given() == work->released())) {
    file_job job;
    job.index = work->given();
    source_entry entry;
    if (ahead.next(entry)) job.path = std::move(entry.path);
    work->give(std::move(job));
  }
}

namespace {

// The events of one file as its worker meets them: gathered in the file's
// job for the issuing thread, the run files written as soon as their names
// are known.
class job_events final : public split_events {
 public:
  job_events(file_workers::shared &pass, file_job &job) : pass_(pass), job_(job) {}

  void opened(const void *) override { job_.opened = true; }
  void noise_asked() override { job_.items.push_back({file_item::kind::noise, {}, {}}); }
  void document_start(const split_title &title) override {
    pass_.held += sizeof title;
    job_.items.push_back({file_item::kind::title, title, {}});
  }
  void documents(int32_t documents, long length, int32_t runs) override {
    job_.length = length;
    std::vector<std::shared_ptr<pending_run>> to_write;
    {
      std::lock_guard<std::mutex> lock(pass_.mutex);
      pass_.tell_counts(job_.index, documents, runs, to_write);
    }
    pass_.write_parked(to_write);  // the later files' runs this makes ready
  }
  int32_t known_first_document() override {
    std::lock_guard<std::mutex> lock(pass_.mutex);
    auto found = pass_.firsts.find(job_.index);
    return found != pass_.firsts.end() ? found->second.document : -1;
  }
  // The run's file is written here when its name is known; else the run is
  // parked, and the worker goes on (or, with RUNS_AHEAD parked, waits for
  // the name).
  void run(const run_totals &totals, split_run_lines &lines) override {
    auto run = std::make_shared<pending_run>();
    run->file_index = job_.index;
    run->index_in_file = runs_told_++;
    run->totals = totals;
    run->lines = std::move(lines);
    run->path = &job_.path;
    std::vector<std::shared_ptr<pending_run>> to_write;
    file_numbers first;
    bool claimed;
    {
      std::unique_lock<std::mutex> lock(pass_.mutex);
      auto is_known = [&] { return pass_.firsts.count(job_.index) != 0; };
      auto parked = pass_.parked.find(job_.index);
      if (!is_known() && parked != pass_.parked.end() &&
          parked->second.size() >= static_cast<size_t>(RUNS_AHEAD))
        pass_.known.wait(lock, [&] { return pass_.stopping || is_known(); });
      if (pass_.stopping) throw pass_stopping{};
      parked = pass_.parked.find(job_.index);  // the wait may have let it go
      if (is_known()) {
        if (parked != pass_.parked.end()) {  // parked earlier, not yet taken by another worker
          to_write.swap(parked->second);
          pass_.parked.erase(parked);
        }
        claimed = pass_.claim(*run, first);
      } else {
        run->held = run->lines.body.size() + run->lines.entries.size() * sizeof(uint32_t);
        pass_.held += run->held;
        pass_.parked[job_.index].push_back(run);
        claimed = false;
      }
    }
    pass_.write_parked(to_write);
    if (claimed) pass_.write_claimed(*run, first);
    job_.items.push_back({file_item::kind::run, {}, std::move(run)});
  }
  void failed(split_failure &&failure) override { job_.failure = std::move(failure); }
  void done() override {}

 private:
  file_workers::shared &pass_;
  file_job &job_;
  int32_t runs_told_ = 0;  // runs of the file formed so far
};

}  // namespace

void file_workers::shared::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  known.notify_all();
  if (work != nullptr) work->stop();
  // The runs the sequential build would not have written yet (also one
  // whose stream could not be had after the file was made).
  remove_run_files_ahead();
}

file_workers::file_workers(int32_t first_document, bool separator_entry, int jobs,
                           int32_t reserved, const char *letters, const char *out_dir)
    : shared_(new shared) {
  shared &pass = *shared_;
  pass.files = source_list_count();
  pass.numbers = first_numbers({first_document, splitter_runs_written()});
  pass.firsts[0] = pass.numbers.frontier_numbers();
  pass.separator_entry = separator_entry;
  pass.reserved = reserved;
  pass.letters = letters;
  const char *directory = split_run_directory(out_dir);
  pass.directory = directory != nullptr ? directory : "";
  pass.directory_refused = directory == nullptr;
  out_dir_ = out_dir;
  size_t window = static_cast<size_t>(jobs) * FILE_WINDOW_PER_JOB;
  shared *at = shared_.get();
  pass.work = std::make_unique<ordered_work<file_job>>(jobs, window, [at] {
    auto scratch = std::make_shared<split_scratch>();  // each worker's own
    return [at, scratch](file_job &job) {
      at->wait_for_room(job.index);
      job_events events(*at, job);
      // the path stays while the file is not issued
      split_file_apart(job.path.c_str(), at->separator_entry && job.index == 0, events,
                       *scratch);
    };
  });
  pass.guard.emplace([at] { at->stop(); }, thread_end::stop);
}

bool file_workers::started() const { return shared_->work->started(); }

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
  pass.give_files();
  // file INDEX is the next to release
  ordered_work<file_job>::outcome done = pass.work->wait_next();
  if (done.fault) fail_with_fault(done.fault);  // what its worker could not go on after
  file_job &job = *done.item;
  const char *path = job.path.c_str();
  file_issue issue(path, pass.reserved, pass.letters.c_str(), run_list, &pass.list_blocks,
                   out_dir_.c_str(), index_name);
  const void *shown =
      job.opened ? journal_note_worker_open(path, "rb", "textinput", path) : nullptr;
  size_t titles = 0;
  for (file_item &item : job.items) {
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
        file_numbers first;
        bool claimed;
        {
          std::lock_guard<std::mutex> lock(pass.mutex);
          claimed = pass.claim(run, first);
        }
        if (claimed) pass.write_claimed(run, first);
        {
          std::unique_lock<std::mutex> lock(pass.mutex);
          pass.known.wait(lock, [&] { return run.now == pending_run::state::written; });
        }
        if (run.fault) fail_with_fault(run.fault);
        issue.run_made_ahead(run.file);  // the sequential build's from now on
        break;
      }
    }
  }
  pass.free_held(titles * sizeof(split_title));
  progress_read(static_cast<int>(std::min<long>(job.length, INT32_MAX)));
  if (job.failure) issue.fail(*job.failure);
  if (shown != nullptr) journal_note_worker_close(shown, "textinput");
  {
    std::lock_guard<std::mutex> lock(pass.mutex);
    pass.firsts.erase(index);
  }
  job = file_job();  // its room given back before its place is given again
  pass.work->release();
  pass.give_files();
}
