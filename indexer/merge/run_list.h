// The run list as the merge passes read and write it: the fields of a
// listed run, the names of a pass's output runs and the one line a group
// is listed by (on the next run list or the merge log, at the start of the
// group's output run and, with the steps shown, on the console).
//
// Run-list line: eight fields separated by white space; fields 6 to 8 are
// read (line count, checksum, run file name), whole at any length. A
// group's line is "* 000 000 000 000 %06ld %.15g %s\r\n" (line total,
// summed checksums, output run name).
//
// No state.
#pragma once

#include "indexer/line_reader.h"
#include "indexer/merge.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Stands for the pass letters of the final pass in its group's name.
inline constexpr const char *RUN_LIST_NO_LETTERS = "(null)";

// Fields 6 to 8 of a run-list line.
struct run_list_entry {
  long line_count;
  double checksum;
  std::string run_name;
};

// What the run-list lines of one group say: its runs, their lines and the
// sum of their checksums.
struct group_totals {
  int size = 0;          // runs, 0..MERGE_FAN_IN
  long line_total = 0;   // held at the limits of a long
  double checksum = 0;
};

// TOTAL + COUNT, held at the limits of a long: counts come from run lists,
// which a damaged file may fill with any number.
long add_line_count(long total, long count);

// Fields 6 to 8 of LINE into ENTRY (missing fields read as empty).
void parse_run_list_line(std::string_view line, run_list_entry &entry);

// The next (up to MERGE_FAN_IN) lines of the list READER reads: their
// totals, and their entries appended to ENTRIES.
group_totals read_run_list_group(block_line_reader &reader, std::vector<run_list_entry> &entries);

// The name of output run NUMBER of a pass writing LETTERS: "%08x.%s".
std::string group_run_name(size_t number, const char *letters);

// The line of a group of LINE_TOTAL lines, CHECKSUM, merged into NAME.
std::string group_list_line(long line_total, double checksum, const std::string &name);
