// One build per working directory: a build holds an exclusive lock on the
// working directory itself (flock on the open directory, so no lock file is
// made or left behind) from before its first check to the end of the
// process, when the system releases it, also after a kill.
//
// State: the open working directory while it is locked.
#pragma once

// Locks the working directory. When another process holds the lock (a
// build running there), prints "\n ERROR -- another wordcat is building in
// this folder: nothing is done" and ends the process with status 1 before
// anything is read or written. A working directory that cannot be opened is
// not locked; the build's first file then reports it. Locking the directory
// already held again does nothing; another directory releases the first.
void lock_working_directory();

// Releases the lock (for tests).
void unlock_working_directory();
