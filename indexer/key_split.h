// The key ranges of a final merge on several workers: the word lines of the
// runs are cut into parts by split keys, so that each part is the merge of
// one byte range of every run and the parts, one after another, are the
// whole merge.
//
// A split key is the first word of a sampled line with the blank after it
// ("APPLE "): every line of that word sorts at or after it, every line of a
// word before it sorts before, so a word's lines all fall into one part.
// Keys are compared as lines are (line_order.h: unsigned bytes, a prefix
// first).
//
// Runs are read with pread only (the caller's descriptors keep their
// positions); a read that fails or comes up short makes the result false,
// and the caller merges without parts. The range of a key in a run is found
// by a binary search over its bytes, which holds for a run whose lines are
// in order (the merge checks that they were).
//
// State: none. Writes no files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The word lines of one run file: bytes BEGIN (after the run's own run-list
// line) to END (its size) of descriptor FD.
struct run_extent {
  int fd = -1;
  uint64_t begin = 0;
  uint64_t end = 0;
};

// The extent of the run open on FD: its size, and where its first line
// ends (the whole file when it holds no LF). False on a read error.
bool run_extent_of(int fd, run_extent &extent);

// The last line of EXTENT (LF included when it has one) into LINE, empty
// when the extent holds no lines. False on a read error.
bool run_extent_last_line(const run_extent &extent, std::string &line);

// The key LINE gives: its bytes up to its first blank and that blank, or
// the whole line when it holds none.
std::string split_key_of_line(std::string_view line);

// Where the first line of EXTENT that sorts at or after KEY begins (END when
// none does), into AT. False on a read error.
bool run_extent_lower_bound(const run_extent &extent, std::string_view key, uint64_t &at);

// At most PARTS - 1 split keys, ascending and all different, that cut the
// lines of EXTENTS into PARTS pieces of about the same number of bytes
// (found from SAMPLES_PER_PART samples per part and run). No keys when the
// runs hold no lines. False on a read error.
bool choose_split_keys(const std::vector<run_extent> &extents, int parts,
                       std::vector<std::string> &keys);
