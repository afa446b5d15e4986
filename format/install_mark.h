// The install mark of an index and the lock that goes with it, shared by
// the build that installs an index and the programs that read one.
//
// A build writes the index files under temporary names and then renames
// them over their own names one after another. Before the first rename it
// creates the install mark (index_names::mark, "NAME.tmp") and removes it
// after the last; the process that makes the renames holds an exclusive
// flock on the mark all the while (the mark is made already locked, so no
// reader ever sees a live mark unlocked). A reader that finds the mark
// takes a shared lock on it: it waits while a live install renames, and
// gets the lock at once when the install's processes are dead, which
// leaves the index as a mix of two builds until the next build completes
// the install.
//
// State: none; the locks belong to the descriptors returned.
#pragma once

#include <string>

// Creates the mark PATH (which must not exist) locked exclusively, for an
// install about to begin. Returns its descriptor (close-on-exec; the lock
// lasts while it or a copy of it is open, in a child too), or -1 with errno
// set (EEXIST when the name is taken).
int install_mark_create(const std::string &path);

// Locks the existing mark PATH exclusively, waiting for a reader that holds
// it, for a build that completes a killed install. Returns its descriptor,
// or -1 with errno set.
int install_mark_lock(const std::string &path);

// What a reader finds at the mark PATH.
enum class install_mark_state {
  none,      // no mark: no install is under way
  finished,  // an install was under way and has ended since: open again
  killed,    // the mark stands and no process holds it: an install was killed
};

// Looks at the mark PATH, waiting for a live install to end.
install_mark_state install_mark_check(const std::string &path);
