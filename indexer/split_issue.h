// The one issuer of the indexing pass: what one listed file gives the
// build (its title records, document numbers, run names, run files'
// journal entries, report 101, run-list lines and its failure) is issued
// here, in the order the file's splitting met it, whether the file was
// split inline by the build's own thread (hackfile, -j 1) or ahead on a
// worker (file_workers). Only the build's own thread issues.
#pragma once

#include "indexer/splitter.h"

#include <cstdint>
#include <cstdio>
#include <string>

class gathered_file;

class file_issue {
 public:
  // Issues the file FILE_NAME of the source list; its runs go to RUN_LIST
  // (through LIST_BLOCKS while they gather its lines) with RESERVED and
  // PASS_LETTERS, in the run directory of OUT_DIR, its titles to the title
  // file of INDEX_NAME. A run directory hackfile refuses ends the build
  // here (report 25), before anything of the file is issued.
  file_issue(const char *file_name, int32_t reserved, const char *pass_letters, FILE *run_list,
             gathered_file *list_blocks, const char *out_dir, const char *index_name);

  // The noise-word list, loaded ahead for the workers, was first asked for
  // here: the journal entries of its load.
  void noise();
  // A document start: the next document number when it opens a further
  // document, and its title record.
  void title(const split_title &title);
  // A run a worker named, created and wrote ahead (RUN tells how that went).
  void run_made_ahead(const split_run_file &run);
  // A run made here and now: the run file of TOTALS and the word lines BODY.
  void run_now(const run_totals &totals, const std::string &body);
  // Ends the build on FAILURE, as hackfile does.
  [[noreturn]] void fail(const split_failure &failure);

 private:
  // Issues RUN, named NAME by the run counter: made here from BODY, or (BODY
  // nullptr) made ahead.
  void issue_run(split_run_file &run, const std::string &name, const std::string *body);

  const char *file_name_;
  int32_t reserved_;
  const char *pass_letters_;
  FILE *run_list_;
  gathered_file *list_blocks_;
  const char *directory_;
  const char *index_name_;
};
