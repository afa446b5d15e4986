// The listed files of a build opened as a test, on several threads.
//
// The indexing pass (and before it the build's checks) opens every listed
// file once and closes it again before the first one is indexed. On several
// workers the opens are made by threads of their own, each file opened and
// closed as fopenlog and indx_fclose open and close it (a regular file, read
// only, nothing waited for), and the caller issues what the sequential loop
// shows (journal entries, console lines, the first failure) in list order
// from the outcomes. Files after the first that cannot be opened may or may
// not have been tried; nothing else is touched.
//
// State: none between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the test open of one listed file found.
struct listed_open {
  bool opened;       // it opened as fopenlog opens it for reading
  const void *stream;  // what the journal shows of it (with STREAMS)
  int64_t size;      // its size in bytes (with SIZES)
};

// Opens and closes each of PATHS on JOBS threads (2 or more): with
// STREAMS as a stream (whose address the journal shows), else as a
// descriptor; with SIZES the size of each is noted. The outcomes are in
// list order.
std::vector<listed_open> open_listed_files(const std::vector<std::string> &paths, int jobs,
                                           bool streams, bool sizes);

// The index of the first of PATHS that cannot be opened, or PATHS.size()
// when every one can; opened on JOBS threads.
size_t first_unopenable(const std::vector<std::string> &paths, int jobs);
