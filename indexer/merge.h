// Merge passes: runs are merged ten at a time under checksums, into new runs
// (mode 10) or into the index writer (mode 11). Used-up runs are deleted.
#pragma once

#include <cstdint>

constexpr int16_t MERGE_INTERMEDIATE = 10;
constexpr int16_t MERGE_FINAL = 11;
constexpr int MERGE_FAN_IN = 10;

// One pass over the run list IN_LIST. LETTERS (nullptr in mode 11) is the
// extension of the runs written; OUT_LIST the next run list or the merge log.
// ALP and BIN name the index files in mode 11. Every failure ends the process.
void merge_files(const char *in_list, const char *letters, const char *out_list, int16_t mode,
                 const char *alp, const char *bin);
