// Which listed text file holds a document: the table's records (one per
// listed file, led by the number of the file's first document, in rising
// order) walked for documents asked for in ascending order, so that a run
// of documents costs a line or two each and only a jump takes a search.
//
// Throws index_error when the table turns out damaged. No process-wide
// state: each walker keeps its own place.
#pragma once

#include "finder/index_files.h"

#include <cstdint>
#include <string>
#include <string_view>

// The table record of the documents looked at last, for a run of them.
class doc_files {
 public:
  explicit doc_files(index_set &index) : index_(index) {}

  // Puts the path of the file holding DOCUMENT in PATH; false when every
  // record starts above it (or the table holds none).
  bool file_of(uint32_t document, std::string &path);

  // The record file_of found last (valid after it returned true).
  const index_table_place &place() const { return place_; }

  // DOCUMENT, just placed by file_of, lies past the first document of the
  // table's last file. Every document that holds a word starts with a
  // document-start entry, so such a document without one names a document
  // that no listed file gave.
  bool beyond_last_file(uint32_t document) const;

 private:
  index_set &index_;
  bool valid_ = false;
  index_table_place place_;
};

// Walks the table's records by their leading numbers (the first document
// of each file), for numbers asked for in ascending order: a number at or
// just past the last one asked costs a line or two, a far one a search.
class file_start_walk {
 public:
  explicit file_start_walk(index_set &index) : index_(index) { read(0); }

  // The table holds a file whose first document is NUMBER.
  bool starts(int64_t number);

 private:
  static constexpr int NEAR_STEPS = 4;  // lines read one by one before a search

  bool at_end() const { return at_ >= index_.tbl.size; }
  static int64_t first_of(std::string_view line, bool &damaged);
  [[noreturn]] void damaged() const;
  void read(int64_t offset);
  void seek(int64_t number);

  index_set &index_;
  int64_t at_ = 0;     // offset of the current record; the size of the file past the last
  int64_t first_ = 0;  // its first document
  block_line line_;
};
