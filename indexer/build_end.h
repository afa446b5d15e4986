// How a build that does not complete ends: it removes the files it made
// (build_files.h: its run files, its run lists and the temporaries of its
// index files), keeps its logs and the index of an earlier build, and then
// ends:
//   - at a failure it controls (indexer_fail, status 1): the workers are
//     stopped first, then the files of the registry go
//     (remove_build_files);
//   - at SIGINT, SIGTERM and SIGHUP (unless the build was started with the
//     signal ignored): on the build's own thread, which the workers leave
//     the signals to (jobs.h), no file is created any more (the creations
//     under way are waited for), the files go by their names
//     (remove_build_files_at_signal), and the logs' gathered blocks are
//     written (flush_gathered_files_at_signal); then the process dies of
//     the signal. Once the install has begun, a signal leaves everything
//     to it.
// A build killed with SIGKILL leaves them for the next build to remove.
//
// State: one file-scope record: the handlers set and the dispositions they
// replaced.
#pragma once

// From now on a build under INDEX_NAME ends as above: sets the failure's
// cleanup (on_indexer_fail), the memory kept for a failure
// (keep_failure_memory), the temporaries' names a signal removes
// (expect_temporaries) and the signals' handlers. Called once the stale
// files of an earlier build are removed, before anything is written.
void end_build_cleanly(const char *index_name);

// The build is complete (its index installed): the caught signals take
// their own course again.
void build_end_reached();
