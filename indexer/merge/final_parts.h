// The final pass on several workers. The group's key range is cut into
// parts (key_split.h), a few per worker (each worker takes the next part
// when it is done with one), so that a word's lines all fall into one
// part. Each part merges its byte range of every run into a piece of the
// alphabetic and of the binary index: the first part straight into the
// index files (its place is their beginning), every other one into blocks
// of its own that go to scratch files once they fill. With every part
// merged, the places of the pieces are known: each is copied to its place,
// the offsets of its alphabetic lines raised by the postings of the parts
// before it. Only then does the build's thread issue what the sequential
// pass shows, in its order: the journal entries of the opens and of the
// closes in the order the parts' merges used the runs up, the merge log's
// line, the console line and the deletions.
//
// The parts are worth it only when they give the sequential pass's bytes.
// Whenever anything could differ (a run that cannot be opened or read, lines
// out of order, a word whose entry would span two parts, the checksums
// differing, a write refused, an index of more than 2 GB), the parts are
// dropped before anything is shown and the sequential pass runs from the
// start: it meets the failure where it always does.
//
// Files: scratch files "%08x.ZZZ" (named as runs of no pass), removed as
// soon as they are made; nothing else but the index files ALP and BIN.
#pragma once

#include "indexer/merge/run_list.h"

#include <functional>
#include <vector>

// The final group's runs ENTRIES may be merged in parts into the index
// files ALP and BIN: each is a run of the build, named once, and the index
// names are ones the index writer takes.
bool final_parts_may_serve(const std::vector<run_list_entry> &entries, const char *alp,
                           const char *bin);

// The final group, ENTRIES with TOTALS (REQUIRES: final_parts_may_serve), merged in parts into the index
// files ALP and BIN and issued; LIST_GROUP shows the group's line (the merge
// log's and the console's) at its place. False, with nothing shown, when
// the parts could not give the sequential pass's bytes.
bool merge_final_in_parts(const std::vector<run_list_entry> &entries, const group_totals &totals,
                          const char *alp, const char *bin, const std::function<void()> &list_group);
