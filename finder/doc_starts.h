// Document starts: where the document-start entry "DSS%05u" of a document
// lies in .ALP, the position it holds for the document (where the document
// starts in its text file) and the document's title record.
//
// All the entries sort between "DSS0" and "DSS:", among the text words of
// that shape (DSS1, DSS00001X, DSS0A, ...); an entry there is a document
// start only when one of its postings belongs to the document its digits
// name (index_doc_start_of). Title records are written one per document
// start, in document order, so the record of document D is the number of
// document-start entries before D's. (A listed file without accepted words
// takes a document number but writes no record, so record k need not
// belong to document k + 1.)
//
// The region is looked at once, and one of four ways is then taken for
// every document asked:
//   none       the index holds no document start;
//   by line    the region holds as many lines as .TIB holds records: every
//              line is a document start, and D's record is its line there;
//   by number  every document up to the last has a record: D's is D - 1;
//   by walk    text words of that shape and listed files without words:
//              the entries are counted walking the region, once for
//              documents asked for in ascending order.
// An entry itself is found where its number puts it (by line), a few lines
// after the one found last (documents asked in order), else by a search.
//
// Throws index_error when an index file turns out damaged. No process-wide
// state: a doc_starts keeps what it found of one index_set's region.
#pragma once

#include "finder/doc_files.h"
#include "finder/index_files.h"

#include <cstdint>
#include <string>
#include <vector>

class doc_starts {
 public:
  explicit doc_starts(index_set &index) : index_(index) {}

  // Offset of DOCUMENT's document-start entry in .ALP, -1 when there is
  // none.
  int64_t entry(uint32_t document);

  // The position DOCUMENT's document-start entry holds for it, -1 when none.
  int64_t position(uint32_t document);

  // The 0-based title record of DOCUMENT, -1 when the index holds no
  // document-start entry for it. Cheapest asked in ascending order.
  int64_t title_record(uint32_t document);

 private:
  enum class method { unknown, none, by_line, by_number, by_walk };

  void find_region();
  int64_t last_document();
  int64_t walk_entry(index_entry &entry);
  bool entry_is(int64_t at, const std::string &word, index_entry &entry);
  int64_t start_of(const index_entry &entry);

  index_set &index_;
  method how_ = method::unknown;
  int64_t first_ = 0;  // offset of the region's first line
  int64_t end_ = 0;    // offset just past its last
  int64_t first_number_ = 0;   // by line: the document of the first line
  int64_t last_document_ = 0;  // by number: the highest document number
  int64_t walk_at_ = 0;        // by walk: the next line to look at
  int64_t walk_starts_ = 0;    //          document-start entries before it
  int64_t walk_number_ = -1;   //          the document asked for last
  bool walk_uniform_ = false;  //          every line is INDEX_ALP_LINE_BYTES long
  std::string walk_bytes_;     //          the region's bytes from WALK_BYTES_AT on
  int64_t walk_bytes_at_ = 0;
  int64_t walk_before_end_ = -1;  //       where the postings of the entry before
  std::string walk_before_word_;  //       WALK_AT end, and its word (-1: not known)
  int64_t after_found_ = -1;   // the line after the start entry found last
};

// The size of each of DOCUMENTS (ascending numbers) in bytes, from the
// positions of the document starts: from the document's own start to the
// start of the next document in the same text file; -1 when the index does
// not show it (the last document of a file, a start it holds no entry for,
// positions that wrapped in a text over 1 MiB). Documents asked for in
// order cost a line or two each. Throws index_error on damage.
std::vector<int64_t> lookup_document_sizes(index_set &index,
                                           const std::vector<uint32_t> &documents);

// Where DOCUMENT starts in its text file: the byte position its
// document-start entry holds for it, -1 when the index holds none. Throws
// index_error on damage.
int64_t lookup_document_start(index_set &index, uint32_t document);

// Where one document starts: the position its document-start entry holds
// for it (-1 when the index holds none) and whether it is the first
// document of its text file.
struct lookup_start {
  int64_t position = -1;
  bool first_of_file = false;
};

// lookup_document_start for each of DOCUMENTS, with the file each belongs
// to from the table: documents in ascending order cost a line or two each.
// Throws index_error on damage.
std::vector<lookup_start> lookup_document_starts(index_set &index,
                                                 const std::vector<uint32_t> &documents);

// The same one document at a time, for a reader that takes them a few at
// a time in ascending order. Its two walkers may serve another reader of
// the same documents in the same order (lookup_namer), so that the region
// and the table are found once.
class doc_start_walk {
 public:
  explicit doc_start_walk(index_set &index) : starts_(index), files_(index) {}
  lookup_start at(uint32_t document);

  doc_starts &starts() { return starts_; }
  doc_files &files() { return files_; }

 private:
  doc_starts starts_;
  doc_files files_;
  std::string path_;
};

// The 0-based title record of DOCUMENT, or -1 when the index holds no
// document-start entry for it. Throws index_error on damage.
int64_t lookup_title_record(index_set &index, uint32_t document);
