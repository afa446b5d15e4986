// Readers of the four files a finished wordcat index leaves and wordfind
// reads: the alphabetic index "NAME.ALP", the binary index "NAME.BIN", the
// title file "NAME.TIB" and the table file "BASE.tbl" of the base name.
//
// The layouts are those of format/index_format.h, which holds every name,
// size and record shape of the index; this module opens, checks and parses.
//
// Every damaged or missing file is reported by throwing index_error with a
// message that names it. No process-wide state: an index_set owns its four
// open files.
//
// The floors of the whole kit, and which floor includes which, are drawn
// once, in README.md's "Layout".
// Within the finder, from the bottom: block_reader; index_files;
// postings, doc_files, escape; doc_starts; lookup, query_parse; text_hits,
// dotted_parts, query_words; report, rank, path_filter; report_json,
// text_title, query_eval; query; cli.
#pragma once

#include "finder/block_reader.h"
#include "format/index_format.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Postings read from .BIN at a time (64 KiB).
constexpr int64_t INDEX_POSTING_BLOCK = 16384;

// A missing, unreadable or damaged index file; what() names the file.
class index_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The paths of the files of index NAME (index_names_of) in folder DIR (""
// or "." for the current folder; DIR is not put in front then).
index_names index_file_names(const std::string &dir, const std::string &name);

// One alphabetic-index entry.
struct index_entry {
  std::string word;    // the entry's word, trailing blanks removed
  int64_t offset = 0;  // byte offset of its first posting in .BIN
  int64_t count = 0;   // number of postings
};

// Parses LINE (an .ALP line without its CR LF) into ENTRY. Returns false
// when the line is not an entry: shorter than a word and two numbers, a
// number field not digits followed by blanks, or a word that is empty or
// holds a control byte.
bool index_parse_entry(std::string_view line, index_entry &entry);

// Table records are read by index_parse_table_line (format/index_format.h).

// The title shown for a title record (RECORD holds INDEX_TITLE_TEXT bytes or
// more; only those count): the first stretch of printable ASCII (32..126)
// that holds a letter or digit, blanks trimmed, '*' filling of a text that
// ended dropped; failing that the first non-blank stretch; else "".
std::string index_title_text(std::string_view record);

// The four open files of one index, and its dotted-parts file when it
// has one (format/dotted_parts.h).
struct index_set {
  block_file alp, bin, tib, tbl;
  block_file dot;         // the dotted-parts file; not open when the index has none
  bool no_words = false;  // .ALP is the lone count line of an empty index
};

// Opens the four files named by NAMES, each of which must be a regular
// file (and the dotted-parts file when it is there: a whole number of
// lines), and checks what can be checked cheaply: .ALP not empty, .ALP and a
// non-empty .tbl ending in CR LF (every line of theirs must: a line that
// ends in LF alone is damage wherever it is read), .BIN a whole number of
// postings ending where the postings of the last .ALP entry end (empty for
// an index without words), .TIB a whole number of records, and .tbl not
// empty when .ALP holds words. Throws index_error naming the first file
// that is missing or fails a check.
//
// The four files are those of one build: an install under way is waited
// for and an install that came in between the opens makes them opened
// again; with the install mark of a killed install there (NAMES.mark, see
// format/install_mark.h), index_error says "an earlier build was killed
// while installing NAME: run wordcat again to finish it".
void index_open(index_set &index, const index_names &names);

// Closes all four files.
void index_close(index_set &index);

// Offset in .ALP of the first entry whose word is not below KEY in unsigned
// byte order, searching from FROM (an entry start, 0 for the whole file);
// the size of .ALP when there is none. Throws index_error on a damaged line,
// a line the search reads out of order, or damage index_entry_at finds at
// the entry found or the one before it.
int64_t index_find(index_set &index, std::string_view key, int64_t from = 0);

// Reads the entry that starts at OFFSET (< size of .ALP) into ENTRY and
// sets NEXT to the start of the following one. Throws index_error on a
// damaged line, and when the entry does not sort between the entries
// around it or its postings do not begin where those of the entry before
// end (at 0 for the first) and end where those of the next begin (at the
// end of .BIN for the last).
void index_entry_at(index_set &index, int64_t offset, index_entry &entry, int64_t &next);

// The postings of ENTRY from .BIN, in file order, read INDEX_POSTING_BLOCK
// at a time. Throws index_error when .BIN does not hold them all, the
// offset is not a posting boundary or a posting names document 0.
std::vector<uint32_t> index_postings(index_set &index, const index_entry &entry);

// Where a table record lies and what follows it.
struct index_table_place {
  index_table_record record;
  int64_t next_offset = 0;  // offset of the record after it (the file size for the last)
  int64_t next_first = 0;   // that record's first document (INT64_MAX for none)
};

// Table lines in the order of their first document numbers (block_order);
// DAMAGED set for a line that begins with no such number.
int index_table_order(std::string_view a, std::string_view b, bool &damaged);

// Finds the table record of the file that holds DOCUMENT: the record with
// the greatest first document number not above it. Returns false when
// every record starts above DOCUMENT (or there is none). Throws index_error
// on a damaged table line.
bool index_table_find(index_set &index, int64_t document, index_table_place &place);

// Reads the table record at OFFSET (a record start before the end of the
// file) into PLACE, for walking the table in order. Throws index_error on a
// damaged table line (INDEX_TABLE_LINE_MAX bytes at most), and when the
// record does not start above the one before it, the next one above it or
// the one after that above the next.
void index_table_at(index_set &index, int64_t offset, index_table_place &place);

// Reads title record RECORD (0-based) from .TIB into BYTES (exactly
// INDEX_TITLE_RECORD bytes). Throws index_error when the file holds no such
// record or its fixed tail is wrong.
void index_title_record(index_set &index, int64_t record, std::string &bytes);
