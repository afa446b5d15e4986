// The listed files of a build opened as a test, on several threads.
//
// The indexing pass (and before it the build's checks) opens every listed
// file once and closes it again before the first one is indexed. On several
// workers the opens are shared out to threads (parallel_for, ordered_work.h),
// each file opened and closed as fopenlog and indx_fclose open and close it
// (a regular file, read only, nothing waited for), and the caller issues what the sequential loop
// shows (journal entries, console lines, the first failure) in list order
// from the outcomes. The list is taken LISTED_OPEN_CHUNK entries at a time,
// so that what is held does not grow with the list. Files after the first
// that cannot be opened may or may not have been tried; nothing else is
// touched.
//
// State: the entries of one chunk and their outcomes.
#pragma once

#include "indexer/indexing_pass.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Entries of the source list opened together.
constexpr size_t LISTED_OPEN_CHUNK = 1024;

// What the test open of one listed file found.
struct listed_open {
  bool opened;   // it opened as fopenlog opens it for reading
  int64_t size;  // its size in bytes (with SIZES)
};

// The entries of the source list (source_list_reader) and their test opens,
// in list order.
class listed_opens {
 public:
  // Opens on JOBS threads (2 or more); with SIZES the size of each file is
  // noted.
  listed_opens(int jobs, bool sizes) : jobs_(jobs), sizes_(sizes) {}

  // The next entry and what its open found; false after the last.
  bool next(source_entry &entry, listed_open &open);

 private:
  // Opens the next chunk; false when the list has no more.
  bool open_chunk();

  int jobs_;
  bool sizes_;
  source_list_reader reader_;
  std::vector<source_entry> chunk_;
  std::vector<listed_open> found_;
  size_t at_ = 0;       // the next of CHUNK_ to hand out
  bool failed_ = false; // an open of an earlier chunk failed: no more are tried
};
