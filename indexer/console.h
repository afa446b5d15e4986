// How much of a build's running report wordcat's console shows, and the
// progress line of --progress.
//
// Console levels (standard output):
//   full     every line, as a build has always printed them (the default);
//   summary  the banner, the two counts (reports 23 and 100) and every
//            error; the lines the progress line stands for ("Testing file
//            number", report 101 "output to file", "MERGE") are left out.
//            Taken when the progress line is shown and standard output is
//            the same kind of stream, a terminal;
//   errors   -q: nothing but errors (and the usage text). The log files are
//            written as at every level.
//
// Progress line (standard error, shown only when it is a terminal and
// --progress was given): one line rewritten in place, at most a few times a
// second:
//   "files 12/40  35.2 MB  18.4 MB/s  0:02 left"
// while the texts are read, then
//   "files 40/40  120.0 MB  merge pass 1 of 2, group 3 of 4"
// during the merges. The line is begun on a line of its own and, when
// standard output does not follow it with a line of its own, ended with a
// line feed at exit.
//
// State: one file-scope record (level, progress totals, clock); it lives
// from program start to exit.
#pragma once

#include <cstdint>
#include <cstdio>

enum class console_level { full, summary, errors };

void console_set_level(console_level level);
console_level console_get_level();

// The banner and the counts are shown (full and summary).
bool console_shows_summary();
// The lines of each step (files tested, runs written, merge groups) are
// shown (full only).
bool console_shows_steps();
// The console line of a report with trailing number NUMBER is shown: always
// for an error (100), for a count (102) when the summary is, for the run note
// (103) when the steps are.
bool console_shows_report(int16_t number);

// Turns the progress line on if standard error is a terminal; then lowers a
// full console to summary when standard output is a terminal too. Returns
// whether the line is shown.
bool progress_enable();
bool progress_shown();

// The checking loop has opened one more listed file, STREAM (its size counts
// towards the bytes to read).
void progress_count_file(std::FILE *stream);
// The same for a listed file of BYTES bytes opened elsewhere.
void progress_count_bytes(int64_t bytes);
// One more listed file has been indexed.
void progress_file_done();
// BYTES more bytes of text have been read.
void progress_read(int bytes);
// Merge pass PASS (1-based) of PASSES starts; it merges GROUPS groups.
void progress_merge_pass(int pass, int passes, int32_t groups);
// Group GROUP (1-based) of the current merge pass starts.
void progress_merge_group(int group);
// The build is complete: the line is drawn a last time.
void progress_finish();

// Drawing is done on this stream (standard error; tests set another).
void progress_set_stream(std::FILE *stream, bool output_is_terminal);
// Back to the program-start state (level full, no progress). For tests.
void console_reset();

// The progress line for the given totals (ELAPSED in seconds); PASS 0 while
// the texts are read.
struct progress_totals {
  int files_done;
  int files;
  int64_t bytes_read;
  int64_t bytes;
  double elapsed;
  int pass;
  int passes;
  int group;
  int groups;
};
const char *progress_text(const progress_totals &totals, char *buffer, std::size_t size);
