// Document splitting: hackfile turns one text file of the source list into
// sorted, checked run files and appends one run-list line per run to the
// run list.
//
// Files written: run files "%s%08x.%s" (run directory, run counter, pass
// letters), each holding its run-list line and then its word lines in
// ascending unsigned byte order, every line ended by CR LF; one run-list
// line per run on the open run list; title records through doctitle_out.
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
// keys) and the bytes of the run file being written (together under 800 KB).
// Runs are sorted in the one line order of line_order.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Word lines per run.
constexpr int RUN_LINES = 7500;
// Room of one word line, terminator included.
constexpr int WORD_LINE_SIZE = 32;
// Run lists: "log.%03d" of the pass number (0 for the indexing pass's).
constexpr const char RUN_LIST_PREFIX[] = "log.";
constexpr size_t RUN_LIST_DIGITS = 3;
constexpr const char FIRST_RUN_LIST[] = "log.000";
std::string run_list_name(int pass);

// Run files a build can name: the names carry a 16-bit counter.
constexpr int32_t MAX_RUN_FILES = 65536;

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

// Sets the number of run files already named in this build (0 <= RUNS <=
// MAX_RUN_FILES), so that tests reach the limit without writing every run.
void splitter_set_runs_written(int32_t runs);
