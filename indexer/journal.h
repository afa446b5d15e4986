// Open-file journal "indxfile.log" and error log "indxerr.log".
//
// Every file the index builder opens or closes goes through fopenlog and
// indx_fclose, which append an entry to the journal with a running count of
// open files. Every numbered report goes through report_error: a console
// line and a record in the error log. Each log is emptied by its first use in
// a run and appended to afterwards. In a sequential build (one worker) an
// entry is in the file before the call returns. On several workers the
// entries are gathered and written a block at a time (gathered_file.h):
// every entry is in the file before the build ends in any way it controls
// (complete, or through indexer_fail), before a key is awaited and before
// the index files are installed, and the files then hold exactly what the
// sequential build writes; a build killed by SIGKILL (or by a caught
// signal just as it adds an entry) may lack the last block of entries. This module also owns the builder's one fatal exit and
// its "wait for a key" helper.
//
// Both logs are opened as fopenlog opens files for writing: a symbolic
// link, a named pipe, a device or a file of several links under their names
// counts as a log that cannot be opened.
//
// State: one file-scope record with the open-file count, the two first-use
// flags and the two logs, each kept open from its first use in a run (in a
// sequential build every entry goes to the system in one unbuffered write,
// so the files hold at every moment what opening and closing them around
// each entry would leave), with their gathered blocks. journal_reset writes
// and closes them.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr const char *JOURNAL_NAME = "indxfile.log";
constexpr const char *ERROR_LOG_NAME = "indxerr.log";

// Opens PATH with MODE ("rb", "wb", "ab"). On success journals
// "\r\nOPENING %p  %s  %s  %s  %s   files open=%d" (stream, path, mode,
// ROLE, LABEL, count after the increment) and returns the stream. On failure
// returns nullptr, writes no entry and leaves the count alone. Only regular
// files open, and no open waits: anything else (a directory, a named pipe,
// a device) is a file that cannot be opened. For writing, a symbolic link
// at PATH is not followed and a file with more than one link is not taken
// (either would write into a file of another name); "wb" empties the file
// only once it is known to be one of these. When the journal itself cannot
// be opened, prints "\n ERROR fopenlog file not open", waits for a key (see
// console_wait_key) and still returns the stream.
FILE *fopenlog(const char *path, const char *mode, const char *role, const char *label);

// fopenlog of PATH, journalled under the name SHOWN: for a file written
// under a temporary name that takes SHOWN's place at the end of the build.
FILE *fopenlog_as(const char *path, const char *shown, const char *mode, const char *role,
                  const char *label);

// The opening rules of fopenlog on their own: a descriptor of PATH opened
// for MODE, or -1 (errno set) when it is no regular file (for writing: or
// a symbolic link, or a file of several links). Writes no entry.
int open_regular_file(const char *path, const char *mode);

// The same as a stream (nullptr when it cannot be opened); no entry. For a
// worker, whose opens the build's own thread journals in their order.
FILE *open_regular_stream(const char *path, const char *mode);

// Journals "\r\n          CLOSING  %p %s  files open =%d" (count after the
// decrement) and closes STREAM. Returns fclose's result. A close before the
// run's first open appends to the journal as it stands; the first open still
// empties it.
int indx_fclose(FILE *stream, const char *label);

// The journal part of fopenlog alone, for a file its owner keeps open
// between uses: counts one open of STREAM and journals it as fopenlog
// would (STREAM is only shown, never used).
void journal_note_open(const void *stream, const char *path, const char *mode, const char *role,
                       const char *label);

// The journal part of indx_fclose alone: counts one close of STREAM and
// journals it.
void journal_note_close(const void *stream, const char *label);

// journal_note_open for a file the build's own thread does not hold open (a
// worker opened it, and may have closed and freed its stream since): the
// entry shows a name of the journal's own, the address of a slot that no
// other stream open in the journal's order shows, and returns it. The slot
// is held until journal_note_worker_close gives it back, so that two files
// open at one time in the sequential order never show one name.
const void *journal_note_worker_open(const char *path, const char *mode, const char *role,
                                     const char *label);

// journal_note_close of NAME (from journal_note_worker_open), whose slot is
// then free for the next such open.
void journal_note_worker_close(const void *name, const char *label);

// Prints "\n%s %s %s" (MESSAGE, SECOND, THIRD; an empty text shows as " ")
// unless the console level leaves the report out (console_shows_report), and
// appends "\n%d  %s  %s  %s %d" to the error log. Never ends the program.
void report_error(int16_t code, const char *message, const char *second, const char *third,
                  int16_t number);

// The number of files fopenlog has opened and indx_fclose not yet closed.
int16_t journal_open_count();

// Back to the program-start state: count 0, both logs closed and to be
// emptied by their next use. For tests.
void journal_reset();

// The one fatal exit of the builder: gives back the memory kept for it
// (keep_failure_memory), ends the threads still running
// (thread_guard.h), writes the gathered entries and
// records (flush_gathered_files), runs the cleanups set with
// on_indexer_fail in the order they were set, flushes the console and ends
// the process with status 1. Only the build's own thread ends the process:
// a worker never calls it (reports.h carries a worker's failure over).
[[noreturn]] void indexer_fail();

// CLEANUP runs once in indexer_fail, before the process ends, after the
// cleanups set before it (a cleanup already set is not set twice; at most
// a few). nullptr forgets every cleanup set.
void on_indexer_fail(void (*cleanup)());

// Sets aside a little memory that indexer_fail gives back before it does
// anything else, so that a build that fails for want of memory still has
// what its console line, its error-log record and its cleanup take.
void keep_failure_memory();

// True on the build's own thread (the one the program started on): the
// only thread that reports, journals and ends the build.
bool on_build_thread();

// The gate every creation of a file by the builder passes (open_regular_file
// for writing, and the merge's scratch files): while a creation is under
// way on some thread, a build that ends by a signal waits for it, and once
// it has closed the gate a thread that would create a file waits for the
// process to end. So what the signal's cleanup removes is all the build
// made.
void enter_file_creation();
void leave_file_creation();
// Closes the gate and waits (a few seconds at most) for the creations under
// way on the workers (not on the build's own thread, which calls it).
// Async-signal-safe; it is never opened again.
void close_file_creation();

// Writes the gathered entries and records and the console first; then
// waits for one key, read without echo, when standard input is a terminal;
// otherwise returns at once without reading anything (the input may be the
// caller's data, or a pipe that never ends).
void console_wait_key();
// A signal ends the build during a key wait: the terminal gets its modes
// back (echo, whole lines). Async-signal-safe.
void console_give_back_at_signal();
