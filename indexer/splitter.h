// Document splitting: hackfile turns one text file of the source list into
// sorted, checked run files and appends one run-list line per run to the
// run list. The splitting itself is the same on the build's own thread
// and on a worker (split_file_apart); what it meets is issued by one issuer
// (split_issue.h): at once in hackfile, in list order for the workers.
//
// Files written: run files "%s%08x.%s" (run directory, run counter, pass
// letters), each holding its run-list line and then its word lines in
// ascending unsigned byte order, every line ended by CR LF; one run-list
// line per run on the open run list; title records through doctitle_out_taken.
//
// Word line: "%s %08lx" of word and posting, at most WORD_LINE_SIZE - 1
// characters. Posting: low 16 bits of the document number * 65536 + word
// position / 16, the position half held at 0xFFFF from byte 1,048,560 on
// (exact for files below 1 MiB; the document half is always right). Besides the
// scanned words a run holds the document-start entries "DSS%05u", "@^@" for
// the word DOCSTRT, and once per build the separator entry "XQX%s" of the
// marker.
//
// State: one file-scope record with the run counter (runs written this
// build, at most MAX_RUN_FILES) and the separator-entry flag; it persists
// from one hackfile call to the next. splitter_reset puts it back. Besides,
// scratch room that every run reuses: the run sorter of line_order.h (its
// keys) and the bytes of the run file being written (together under 800 KB;
// a worker has its own, split_scratch).
// Runs are sorted in the one line order of line_order.h.
#pragma once

#include "indexer/build_files.h"
#include "indexer/line_order.h"
#include "indexer/titles.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class gathered_file;

// Word lines per run.
constexpr int RUN_LINES = 7500;
// Room of one word line, terminator included.
constexpr int WORD_LINE_SIZE = 32;
// Run lists: "log.%03d" of the pass number (0 for the indexing pass's;
// RUN_LIST_PREFIX and RUN_LIST_DIGITS are build_files.h's).
constexpr const char FIRST_RUN_LIST[] = "log.000";
std::string run_list_name(int pass);

// Run files a build can name: MAX_RUN_FILES (run_name_set.h).

// Splits FILE_NAME into documents and runs. RESERVED is printed in field 3
// of every run-list line (the indexing pass gives 0); PASS_LETTERS is the
// run-file extension ("AAA"); RUN_LIST the open first run list; OUT_DIR the
// run-file directory: "DEFAULT_DIR" (any case) or "" for the current one,
// else it must end with a backslash; INDEX_NAME names the title file.
// REQUIRES: g_build.read_buffer holds READ_BLOCK_SIZE bytes; the document
// number is already advanced for this file.
// Every failure ends the process with status 1: the reports of codes 24, 25,
// 26, 8, 9, 10, 28, 29 and 20, a run file that cannot be created, more than
// MAX_RUN_FILES runs in a build, more than INDEX_MAX_DOCUMENTS documents.
void hackfile(const char *file_name, int32_t reserved, const char *pass_letters, FILE *run_list,
              const char *out_dir, const char *index_name);

// Back to program start: run counter 0, separator entry still to be made.
// For tests.
void splitter_reset();

// Gives back the room the build's own run sorts keep from file to file
// (about half a megabyte), once the indexing pass is over; a later hackfile
// takes it again.
void splitter_release_room();

// Whether a listed path may begin with C: a letter, a digit, '\\' or '/'
// (hackfile refuses any other with error 9, "bad filename").
bool split_path_may_begin_with(char c);

// Sets the number of run files already named in this build (0 <= RUNS <=
// MAX_RUN_FILES), so that tests reach the limit without writing every run.
void splitter_set_runs_written(int32_t runs);

// ---- a text file split on a worker -------------------------------------------
//
// A worker splits a text file with hackfile's own splitting but touches
// nothing of the build: it opens and reads the file, forms, sorts and
// checks the runs and tells what it met to a split_events, in the order
// hackfile meets it (the run files themselves it may write with
// split_run_file_write). The thread that owns the build then issues it
// through the same issuer as hackfile (split_issue.h): document numbers,
// titles, run names, the run list, journal entries and reports.

// One run's totals, as its run-list line shows them.
struct run_totals {
  long start_offset;
  long end_offset;
  int count;
  double checksum;
  size_t bytes = 0;  // of its word lines with their CR LF (not on the line)
};

// A document start: a separator that opens a further document (FURTHER), or
// the first word of the file; the title record's text as doctitle_out would
// read it, and where that reading leaves the text stream.
struct split_title {
  bool further;
  int32_t position;
  int count;  // bytes of TEXT, 0..INDEX_TITLE_TEXT
  unsigned char text[INDEX_TITLE_TEXT];
  long text_position;
};

enum class split_failure_kind {
  open,      // the text file cannot be opened (report 26)
  bad_name,  // the file name does not begin as a run's name must (report 9)
  report,    // a failed sort or checksum check: the report below
  read,      // the text could not be read to its end
};

struct split_failure {
  split_failure_kind kind;
  int16_t code;
  std::string message, second, third;
};

// A run's word lines, each with CR LF, in the run's order. NUMBERED: their
// document numbers are the build's; else they count from the file's first
// document (0), and ENTRIES holds the byte offsets of the lines that are
// document-start entries, whose digits count likewise (split_number_run
// makes them the build's).
struct split_run_lines {
  std::string body;
  bool numbered = true;
  std::vector<uint32_t> entries;
};

// Makes the document numbers of LINES the build's: FIRST (the file's first
// document in the build) added to each posting's document half and to the
// digits of each document-start entry, as hackfile numbers them; the lines
// are put in order again where that changes it (a text word of an entry's
// shape can sort between entries). Nothing else changes: a line's length,
// its first byte and the run's totals stay.
void split_number_run(split_run_lines &lines, uint32_t first);

// What the splitting of one file tells, in the order it meets it: on a
// worker, gathered for the build's thread to issue; in hackfile, issued at
// once (split_issue.h). run may wait; either may end the splitting of the
// file by throwing (the file is then closed and nothing more comes).
class split_events {
 public:
  virtual ~split_events() = default;
  // The text file is open (STREAM, which the worker closes before its last
  // call).
  virtual void opened(const void *stream) = 0;
  // The first word of the file went to the noise-word test (the build's
  // first such test loads the list).
  virtual void noise_asked() = 0;
  virtual void document_start(const split_title &title) = 0;
  // The scan has reached the end of the text: it holds DOCUMENTS documents,
  // LENGTH bytes were read and it gives RUNS runs (the last one still to be
  // formed), unless a check of one of them fails.
  virtual void documents(int32_t documents, long length, int32_t runs) = 0;
  // The document number of the file's first document in the build, or -1
  // while an earlier file has not told its documents yet. Never waits.
  virtual int32_t known_first_document() = 0;
  // A run, checked: its totals and its word lines (which may be taken). May
  // wait for room.
  virtual void run(const run_totals &totals, split_run_lines &lines) = 0;
  // The last call for a file that failed, or for one that was split whole.
  virtual void failed(split_failure &&failure) = 0;
  virtual void done() = 0;
};

// The room a worker splits in, reused from file to file.
struct split_scratch {
  split_scratch();
  std::vector<char> line_store;
  std::vector<char *> lines;
  line_sorter sorter;
  std::vector<unsigned char> block;  // the scanner's block
};

// Splits FILE_NAME on the calling worker (the separator entry first when
// SEPARATOR_ENTRY), telling EVENTS; its lines carry the build's numbers from
// the start when EVENTS knows the file's first document then. REQUIRES: the
// marker is set and the noise words are loaded (noise_load_ahead).
void split_file_apart(const char *file_name, bool separator_entry, split_events &events,
                      split_scratch &scratch);

// The directory that prefixes run-file names for OUT_DIR (as hackfile
// takes it), or nullptr for one hackfile refuses (error 25).
const char *split_run_directory(const char *out_dir);

// The run-list line of RUN (CR LF included), written to the run list and
// as the first line of the run file NAME; FILE_NAME and RESERVED as
// hackfile is given them.
std::string split_run_list_line(const run_totals &run, const char *file_name, int32_t reserved,
                                const std::string &name);

// A run file as it is issued: created and written by a worker
// (split_run_file_write) before the build's thread issues it, or by the
// issuer itself (hackfile).
struct split_run_file {
  std::string name;       // "%s%08x.%s" of directory, run number and pass letters
  std::string list_line;  // its run-list line, CR LF included
  bool created;           // it could be created
  bool written;           // every byte of it was written
};

// Writes RUN.LIST_LINE and then LINES (the run's word lines, each with CR
// LF) to FD, as every run file is written: true when every byte was taken.
bool split_run_file_put(int fd, const split_run_file &run, const std::string &lines);

// Creates the run file RUN.NAME and puts RUN and LINES in it
// (split_run_file_put), and closes it; sets RUN.CREATED and WRITTEN.
// Nothing of the build is touched: no journal entry, no report.
void split_run_file_write(split_run_file &run, const std::string &lines);

// The name of the build's next run file in DIRECTORY with PASS_LETTERS,
// from the run counter; refuses the build before the 16-bit counter would
// name a run a second time.
std::string split_next_run_name(const char *directory, const char *pass_letters);

// Run files named so far in this build.
int32_t splitter_runs_written();

// True once per build, for the file whose first run begins with the
// separator entry.
bool split_take_separator_entry();
// What split_take_separator_entry would give now, without taking it.
bool split_separator_entry_pending();
