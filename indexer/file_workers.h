// The indexing pass's text files split on several workers.
//
// The listed files are given to the workers in list order (ordered_work.h,
// one file an item) and each is split apart by one of them
// (split_file_apart): it reads and scans the file, counts its documents
// from 0, and forms, sorts and checks its runs; as soon as every earlier
// file has told how many documents and runs it holds (first_numbers.h), a
// worker makes the document numbers of its lines the build's own and names
// its runs from the run counter, and it creates and writes each run file
// itself. The pass's own thread takes the files back in list order and
// issues each one through the indexing pass's one issuer (split_issue.h),
// as hackfile does: the journal entries of the text file, of the noise-word
// list and of every run file, the document numbers, the title records, the
// run names, reports and run-list lines, and the first failure (a run file
// a worker could not create or write is its file's failure there). What
// the build's files, journal and console show is therefore the sequential
// build's, whatever the workers did when; run files written ahead of a
// failure that ends the build are removed (build_files.h).
//
// A worker that has formed a run before the earlier files have told their
// counts parks it and goes on; the worker that makes its numbers known (or
// the file's own worker at its next run, or the issuing thread when it
// gets there first) numbers, names and writes it.
//
// Memory: at most FILE_WINDOW_PER_JOB files per worker are given ahead of
// the one being issued (their places, paths included, are a ring of that
// many: nothing is held per listed file), none while the parked runs and
// unissued titles hold HELD_BUDGET bytes, no file whose numbers are not
// known is begun while they do (its runs would be parked as well), and a
// file has at most RUNS_AHEAD runs parked (its worker then waits for their
// names).
//
// The window is wide so that a large file (a few MB take one worker a
// quarter of a second) does not hold the others up: they go on with the
// files after it, whose runs are written as soon as it has told its
// counts, while the budget bounds what they park. On 60,000 of the
// machine's files (873 MB, 44 files over 1 MB) at 12 workers, 8 files a
// worker left the issuing thread waiting for the file at the head for 3.4
// s of the pass's 5.5 (the window was full at nearly every give); 64 took
// the pass from 5.6 to 4.4 s (medians of four interleaved rounds), in the
// same peak memory; 256 gained no more.
//
// A failure a worker meets that is not its file's (no memory for its
// work, a thread's own failure) goes back with its file, and ends the build
// there with its console line (fail_with_fault).
//
// State: one object per pass; while it lives, a failure of the build
// (indexer_fail) stops its workers first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr int FILE_WINDOW_PER_JOB = 64;
constexpr size_t HELD_BUDGET = 4 << 20;
constexpr int RUNS_AHEAD = 2;

class file_workers {
 public:
  // Starts JOBS workers over the text files of the source list
  // (source_list_reader), in list order, whose runs hackfile would write
  // with RESERVED, LETTERS and OUT_DIR. The first
  // file's first document will be FIRST_DOCUMENT and its first run the next
  // the splitter names; SEPARATOR_ENTRY: its first run begins with the
  // separator entry. REQUIRES: the marker is set and the noise words loaded
  // ahead (noise_load_ahead).
  file_workers(int32_t first_document, bool separator_entry, int jobs, int32_t reserved,
               const char *letters, const char *out_dir);
  ~file_workers();
  // At least one worker is running: the system gave threads (JOBS, or
  // fewer). With none, nothing was begun, and the files are indexed by
  // hackfile instead.
  bool started() const;
  file_workers(const file_workers &) = delete;
  file_workers &operator=(const file_workers &) = delete;

  // Issues file INDEX (0, 1, ... in turn) as hackfile (its path, RUN_LIST,
  // INDEX_NAME and the constructor's RESERVED, LETTERS, OUT_DIR) does.
  // REQUIRES: the document number is advanced for the file.
  void issue(size_t index, FILE *run_list, const char *index_name);

  // Stops the workers and waits for them, and removes the run files they
  // wrote that are not issued (remove_run_files_ahead); nothing more is
  // issued.
  void stop();

  // After the last file is issued: stops the workers and writes the
  // run-list lines still gathered; a run list that did not take them all
  // ends the build with report 29.
  void finish();

  struct shared;  // what the workers and the issuing thread share

 private:
  std::unique_ptr<shared> shared_;
  std::string out_dir_;
};
