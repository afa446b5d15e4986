// How a build that does not complete ends: it removes the files it knows it
// made (its run files, its run lists and the temporaries of its index
// files), keeps its logs and the index of an earlier build, and then ends:
//   - at a failure it controls (indexer_fail, status 1): the workers are
//     stopped first (they remove the runs they made ahead), then the run
//     files of the working directory that this build noted and has not yet
//     deleted (is_run_file_of_build), the run lists it noted
//     (run_lists_of_build) and its temporaries (index_files.h) go;
//   - at SIGINT, SIGTERM and SIGHUP (unless the build was started with the
//     signal ignored): on the build's own thread, which the workers leave
//     the signals to (jobs.h), no file is created any more (the creations
//     under way are waited for), and every run file and run list of the
//     working directory and the temporaries of the index go, and the logs'
//     gathered blocks are written (flush_gathered_files_at_signal); then
//     the process dies of the signal. A handler cannot look at the build's
//     records while the thread it stopped may be changing them, so it goes
//     by the names alone: the folder is the build's own while it runs (the
//     folder lock), and every run file and run list in it before the build
//     began was removed (remove_stale_runs), so each one there is this
//     build's. Once the install has begun, a signal leaves everything to it.
// A build killed with SIGKILL leaves them for the next build to remove.
//
// State: one file-scope record: the handlers set, the dispositions they
// replaced, the temporaries' names (made before the handlers are set, so a
// handler reads them only).
#pragma once

// From now on a build under INDEX_NAME ends as above: sets the failure's
// cleanup (on_indexer_fail), the memory kept for a failure
// (keep_failure_memory) and the signals' handlers. Called once the stale
// files of an earlier build are removed, before anything is written.
void end_build_cleanly(const char *index_name);

// The build is complete (its index installed): the caught signals take
// their own course again.
void build_end_reached();

// The failure's cleanup: the run files and run lists of this build (the
// temporaries are index_files.h's).
void remove_build_files();
