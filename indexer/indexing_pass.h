// The indexing pass: reads the source list, test-opens every listed file,
// writes the table file "%s.tbl" and section file "%s.sec" of the base name,
// and hands each file to hackfile. Also split_path, strip_newline and
// count_file_lines, which other modules use.
//
// Source list: one entry per line; the first word (words are separated by
// any white space) is the path of a text file, the second an optional
// one-word description, further words are ignored. The list ends at its end
// or at the first line whose path begins with a byte outside 32..126 (such
// as the end-of-file byte 26). A line that holds no word is skipped. Lines,
// paths and descriptions are taken whole, at any length.
//
// Table and section records: index_table_line and index_section_line
// (format/index_format.h) of the file's first document number, its path's
// file-name, drive and directory parts and its description.
//
// Nothing lost: before a build writes anything, refuse_overwritten_inputs
// makes sure that neither the source list nor a listed file is one of the
// files the build writes or deletes. Every input is opened read-only ("rb").
//
// State: none of its own between calls; it advances g_build's document
// number once per listed file.
#pragma once

#include "indexer/index_files.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Runs the pass over LIST_NAME (read through load_source_list, once; the
// table and section files through open_index_file); RUN_LIST_NAME is created ("log.000"),
// RUN_DIR and EXTENSION are passed to hackfile; INDEX_NAME (any length)
// gives the base name of the table and section files and goes on to
// hackfile. Fatal errors end the process with status 1: reports 1 to 4 when
// the table file, the section file or the run list cannot be created or the
// source list cannot be opened; report 5 when a listed path cannot be opened
// or is a directory (found before any record is written); and the failures
// of hackfile.
void process_file_list(const char *list_name, const char *run_list_name, const char *run_dir,
                       const char *extension, const char *index_name);

// One entry of the source list.
struct source_entry {
  std::string path;
  std::string description;  // empty when the line has no second word
};

// Reads the source list LIST_NAME once, whole, keeping it open for
// process_file_list to journal and close. It may be a regular file or a
// pipe (a named pipe is waited for, as any reader of a pipe waits); anything
// else, or a list that cannot be opened, gives false. Called again for the
// same name it reads nothing and gives the first answer, so that a pipe is
// read once for every use.
//
// The entries are kept as one line each ("PATH DESCRIPTION"): in memory up
// to SOURCE_LIST_HELD bytes, beyond that in a temporary file without a name
// (in TMPDIR, else /tmp, else the working directory), so that a list of any
// length holds the same memory. When no such file can be had or written,
// they stay in memory.
bool load_source_list(const char *list_name);

// Bytes of entries load_source_list holds in memory before it moves them to
// a temporary file.
constexpr size_t SOURCE_LIST_HELD = 256 * 1024;

// The number of entries load_source_list read (0 when it could not).
size_t source_list_count();

// True when the entries went to a temporary file (for tests).
bool source_list_on_disk();

// The entries load_source_list read, one after the other from the first.
// Several readers may read at once, each on one thread; they see the list
// as loaded until source_list_reset.
class source_list_reader {
 public:
  source_list_reader() = default;
  // The next entry into ENTRY; false after the last.
  bool next(source_entry &entry);

 private:
  size_t at_ = 0;        // the offset of the next entry's line among the entries' bytes
  std::string block_;    // bytes read from the temporary file, from offset BLOCK_AT_ on
  size_t block_at_ = 0;
};

// Forgets the list read (closing it). For tests.
void source_list_reset();

// Sets the bytes of entries held in memory (SOURCE_LIST_HELD when 0), so
// that tests reach the temporary file with a short list.
void source_list_set_held(size_t bytes);

// Refuses the build when the source list LIST_NAME, or a file it lists, is
// the same file (same device and inode, links followed: "./log.000", a
// symbolic or a hard link to it count) as a file a build under INDEX_NAME
// writes or deletes: the table and section files of the base name, the
// title, merge log, alphabetic and binary index files of the whole name,
// the journal and the error log, and in the working directory every run
// list "log.%03d" and every run file "%08x.%s" (pass letters AAA to ZZZ),
// and the temporaries and install mark of the index files (index_files.h).
// "noise.wds" is checked likewise (role "noise_file"); it is only read and
// may be listed. Only regular files count; a list or a listed file that
// cannot be read is left to the pass's own checks. The list is read through
// load_source_list and nothing is written, not even the journal; a refusal
// is a console line naming both files, and the process ends with status 1.
void refuse_overwritten_inputs(const char *list_name, const char *index_name);

// Splits PATH into drive ("C:" or "DEFAULT"), directory (up to the last
// backslash, or "DEFAULT") and file-name part. Only '\\' separates
// directories.
void split_path(const char *path, std::string &drive, std::string &directory, std::string &name);

// Cuts TEXT at its first CR, then at its first LF, in place.
void strip_newline(char *text);
void strip_newline(std::string &text);

// The first and second white-space-delimited words of LINE into PATH and
// DESCRIPTION (empty when missing). Returns false when LINE holds no word.
bool source_list_words(std::string_view line, std::string &path, std::string &description);

// Number of lines of FILE_NAME (a last line without LF counts); whole lines of
// any length count once. Opened through fopenlog (role "testfile"). A file
// that cannot be opened: console line "\n can't open file %s for
// count_file_lines", process ends with status 1.
int32_t count_file_lines(const char *file_name);
