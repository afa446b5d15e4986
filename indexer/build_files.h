// The one registry of the files a build creates, kept for the whole
// program: its run files ("%s%08x.%s"), its run lists ("log.%03d") and the
// temporaries of its index files (index_files.h). Only a file it holds is
// ever removed by the build (a name read from a run list is never taken on
// trust), and every way a build ends walks it:
//   - a failure it controls (indexer_fail, remove_build_files): every file
//     held goes, except the temporaries an install has taken over;
//   - a caught signal (build_end.h, remove_build_files_at_signal): the
//     handler cannot look at records the thread it stopped may be
//     changing, so it goes by names alone: every run file and run list of
//     the working directory (the folder is the build's own while it runs,
//     and what an earlier build left there was removed at the start) and
//     the temporaries' names, fixed before the handlers are set;
//   - the next build's start (remove_files_left): what a killed build left
//     under those names.
//
// A file is held in one of three states:
//   ahead    - created on a worker before the sequential build would create
//              it: removed when its pass stops short of issuing it;
//   issued   - the sequential build's own from then on: removed at a
//              failure, or by the pass that uses it up;
//   installed - a temporary whose install has begun: the install's from then
//              on (the next build completes it).
// Run files are held as bits of their counter (run_name_set.h): a few
// kilobytes whatever the number of runs.
//
// State: one file-scope record under a lock (workers note the files they
// create ahead), and the temporaries' names for a signal, which only change
// while no handler is set.
#pragma once

#include "indexer/run_name_set.h"

#include <cstddef>
#include <string>
#include <vector>

// Run lists: "log.%03d" of the pass number.
constexpr const char RUN_LIST_PREFIX[] = "log.";
constexpr size_t RUN_LIST_DIGITS = 3;

// NAME has the form of a run list ("log.%03d") or a run file ("%08x." and
// three equal capital letters) of the working directory.
bool is_run_list_or_run_name(const char *name);

// ---- the start of a build ---------------------------------------------------

// The names of the temporaries a build may create (those of its index files
// and its install mark), which a caught signal removes. Set before the
// handlers are (build_end.h), never while they are.
void expect_temporaries(const std::vector<std::string> &names);

// Removes what an earlier build that was killed or failed left: the
// temporaries NAMES and the run files and run lists of the working
// directory (regular files of one link; refuse_unsafe_outputs has refused
// the rest).
void remove_files_left(const std::vector<std::string> &names);

// ---- run files and run lists ------------------------------------------------

// NAME is created on a worker ahead of the sequential build (noted before
// it is made). Any thread.
void note_run_file_ahead(const std::string &name);
// Removes the run files created ahead and not issued (their pass stops).
void remove_run_files_ahead();

// NAME is a run file of this build from now on (noted before it is made,
// or on its issue when it was made ahead).
void note_run_file(const std::string &name);
// True when NAME is a run file of this build; it is then forgotten, and the
// caller deletes it.
bool forget_run_file(const std::string &name);
// True when NAME is a run file of this build.
bool is_run_file_of_build(const std::string &name);

// NAME, a run file of this build, is used up: forgotten now, deleted by
// remove_used_up_run_files. False (nothing kept) when it is not one.
bool use_up_run_file(const std::string &name);
// Deletes the run files used up, on up to JOBS threads (a large file takes
// a while to delete), and returns once they are gone.
void remove_used_up_run_files(int jobs);

// The run list NAME is created by this build (noted before it is).
void note_run_list(const std::string &name);

// ---- the index files' temporaries ------------------------------------------

// The temporary NAME is created by this build (noted before it is).
void note_temporary(const std::string &name);
// True when this build has created a temporary.
bool temporaries_made();
// The install has begun (true) or has failed before it renamed any (false):
// the temporaries are the install's while it has begun.
void temporaries_installing(bool installing);
// The install is complete: the temporaries are gone.
void forget_temporaries();

// ---- the end ---------------------------------------------------------------

// A failure's cleanup: removes every file held (see above). The workers
// have stopped.
void remove_build_files();

// A caught signal's cleanup (see above). Async-signal-safe: it asks for no
// memory and takes no lock.
void remove_build_files_at_signal();

// Back to program start: nothing held (the temporaries expected stay). For
// tests.
void build_files_reset();
