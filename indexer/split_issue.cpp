// The indexing pass's one issuer of a file's titles, runs and failures.
#include "indexer/split_issue.h"

#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/gathered_file.h"
#include "indexer/hints.h"
#include "indexer/journal.h"
#include "indexer/noise.h"
#include "indexer/reports.h"
#include "indexer/text_format.h"
#include "indexer/titles.h"

#include <cstdio>
#include <string>

file_issue::file_issue(const char *file_name, int32_t reserved, const char *pass_letters,
                       FILE *run_list, gathered_file *list_blocks, const char *out_dir,
                       const char *index_name)
    : file_name_(file_name), reserved_(reserved), pass_letters_(pass_letters),
      run_list_(run_list), list_blocks_(list_blocks), directory_(split_run_directory(out_dir)),
      index_name_(index_name) {
  if (directory_ == nullptr) fail_report(reports::RUN_DIRECTORY);
}

void file_issue::noise() { noise_journal_load(); }

void file_issue::title(const split_title &title) {
  if (title.further) advance_document_number();
  doctitle_out_taken(title.position, title.text, title.count, title.text_position, index_name_);
}

// The name is drawn from the counter here, at issue, and issue_run compares it with the one the
// worker used. The copy is needed because issue_run changes the run it is given.
void file_issue::run_made_ahead(const split_run_file &run) {
  split_run_file made = run;
  issue_run(made, split_next_run_name(directory_, pass_letters_), nullptr);
}

void file_issue::run_now(const run_totals &totals, const std::string &body) {
  split_run_file run;
  // Drawn before the list line is built, since that line carries the name.
  std::string name = split_next_run_name(directory_, pass_letters_);
  run.name = name;
  run.list_line = split_run_list_line(totals, file_name_, reserved_, name);
  issue_run(run, name, &body);
}

// Both kinds of run keep one order: name noted, opening journalled, note reported, list line
// written, file closed. BODY decides only whether the file is made here or its outcome is taken
// from RUN.
void file_issue::issue_run(split_run_file &run, const std::string &name,
                           const std::string *body) {
  note_run_file(name);  // before it is made (or once made ahead): a failure removes it
  FILE *out = nullptr;
  if (body != nullptr) {
    out = fopenlog(name.c_str(), "wb", "outfile", name.c_str());
    run.created = out != nullptr;
  }
  // For a run made ahead this also catches a worker's name that differs from the one the counter
  // gives now; from run_now the two are equal by construction.
  if (!run.created || name != run.name) fail_console(reports::RUN_CREATE, name.c_str());
  const void *shown = out;
  if (out != nullptr) {
    // The outcome is only kept here and judged after the list line, as for a run made ahead; if
    // both writes fail, the list failure is the one reported.
    run.written = split_run_file_put(fileno(out), run, *body);
  } else {
    // There is no stream here for a run made ahead, so the returned value takes its place when the
    // close is journalled.
    shown = journal_note_worker_open(name.c_str(), "wb", "outfile", name.c_str());
  }
  std::string note = format_text(reports::RUN_NOTE.text, name.c_str());
  report_error(reports::RUN_NOTE.code, note.c_str(), "  ", "  ", NOTE_NUMBER);
  bool listed;
  if (list_blocks_ != nullptr && list_blocks_->gathering()) {
    list_blocks_->put(run.list_line.data(), run.list_line.size());
    listed = !list_blocks_->failed();
  } else {
    // the run list is buffered: a refused write shows at the flush
    listed = std::fwrite(run.list_line.data(), 1, run.list_line.size(), run_list_) ==
                 run.list_line.size() &&
             std::fflush(run_list_) == 0;
  }
  if (!listed) fail_report(reports::RUN_LIST_WRITE);
  if (!run.written) fail_report(reports::RUN_WRITE);
  if (out != nullptr) {
    indx_fclose(out, "outfile");
  } else {
    journal_note_worker_close(shown, "outfile");
  }
}

void file_issue::fail(const split_failure &failure) {
  // The fail_report calls end the build, so their cases need no break; only a read failure leaves
  // the switch, for the console failure below.
  switch (failure.kind) {
    case split_failure_kind::open:
      fail_report(reports::TEXT_FILE, file_name_);
    case split_failure_kind::bad_name:
      hint_bad_file_name(file_name_);
      std::fputs(reports::BAD_FILE_NAME_LINE, stdout);
      fail_report(reports::BAD_FILE_NAME, "filename[0] is not alnum");
    case split_failure_kind::report:
      fail_report({failure.code, failure.message.c_str()}, failure.second.c_str(),
                  failure.third.c_str());
    case split_failure_kind::read:
      break;
  }
  fail_console(reports::TEXT_UNREADABLE, file_name_);
}
