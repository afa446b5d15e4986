// The deletion of the runs the merge passes use up. On several workers the
// runs are deleted by threads of their own, so that the issuing thread does
// not wait for the system (a pass may use up thousands, and the system
// deletes the files of a folder one at a time): they go on deleting while
// the next passes merge. Nothing looks at those files again and no later
// pass writes their names; before the build ends, done or failed, every run
// handed over is deleted (the final pass waits for them, a failure drains
// them through the thread guard), so the files left are the sequential
// build's. The sequential build deletes each run at once.
//
// State: the build's deleting threads, started by the first deletion of a
// build on several workers, ended by finish_run_deletions.
#pragma once

#include <string>
#include <vector>

// Deletes the files NAMES (taken over: NAMES is left empty).
void delete_used_up_runs(std::vector<std::string> &names);

// Returns once every file handed over is deleted and the deleting threads
// have ended.
void finish_run_deletions();
