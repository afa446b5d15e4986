// Merge passes: the runs of a run list are merged ten at a time under
// checksums, into new runs listed in the next run list (mode 10, an
// intermediate pass) or into the index writer (mode 11, the final pass).
// Both passes run the same group merge; only the sink differs.
//
// Files: reads the input run list and every run it names (each deleted once
// it is used up: at once in the sequential final pass, as its group is
// issued in the other passes); writes the output run list or merge log, a line
// "* 000 000 000 000 %06ld %.15g %s\r\n" per group (line total, summed
// checksums, output run name), and in mode 10 one run file "%08x.%s" per
// group (output run counter, pass letters) that begins with the same line.
// After every full group of ten comes one more group, which is empty when
// the list has no more runs. The final pass names its group
// "00000000.(null)" and writes the index through output_to_index.
//
// The passes are made in indexer/merge/ (one concern per file). With more
// than one worker (jobs.h), an intermediate pass merges its
// groups on the workers, and the final pass cuts its group's lines into key
// ranges (key_split.h) merged on the workers into pieces of the index files
// that are then put together; the files, the journal and the console are
// the sequential pass's, and whenever the pieces could differ from them the
// final pass is made as the sequential one.
//
// Run-list line: eight fields separated by white space; fields 6 to 8 are
// read (line count, checksum, run file name), whole at any length. A run
// file is its run-list line and then its word lines in ascending unsigned
// byte order, each ended by CR LF.
//
// State: none between calls; per call the output run counter, per group at
// most MERGE_FAN_IN open runs and their current lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int16_t MERGE_INTERMEDIATE = 10;
constexpr int16_t MERGE_FINAL = 11;
constexpr int MERGE_FAN_IN = 10;

// One pass over the run list IN_LIST. LETTERS (nullptr in mode 11) is the
// extension of the runs written; OUT_LIST the next run list or the merge log.
// ALP and BIN name the index files in mode 11. Every failure ends the process
// with status 1 after a console line: a run list or run file that cannot be
// opened, an output run that cannot be created or written, a mode other than
// 10 or 11, and a group whose output checksum differs from the sum of its
// runs' checksums (with report 11 naming a run of the group).
void merge_files(const char *in_list, const char *letters, const char *out_list, int16_t mode,
                 const char *alp, const char *bin);

// Where the lines of one run come from.
class merge_source {
 public:
  // True in a source whose lines are followed by at least 16 readable bytes.
  static constexpr bool LINES_HAVE_SLACK = false;

  virtual ~merge_source() = default;
  // The run's next word line, line end included as stored, into LINE (valid
  // until the next call). Returns false when the run has no more lines, and
  // again on every later call.
  virtual bool next_line(std::string_view &line) = 0;
  // Called once, right after next_line has returned false during the merge:
  // a run file is closed and deleted here.
  virtual void used_up() {}
};

// Where the merged lines go.
class merge_sink {
 public:
  virtual ~merge_sink() = default;
  virtual void put_line(std::string_view line) = 0;
};

struct merge_outcome {
  double checksum;    // sum of the first bytes of the lines passed on
  int last_used_up;   // index of the source used up last, -1 when COUNT is 0
};

// Merges the COUNT sources (0 <= COUNT <= MERGE_FAN_IN) into SINK in
// ascending line order (line_order.h); a used-up run's end mark sorts after
// every line, also one that begins with the byte 255. Each source's first line is taken before the merge
// starts (none leaves an empty current line, which is passed on first as an
// empty line and adds 0 to the checksum); each source's used_up is called as
// soon as it has no more lines. Lines that compare equal are byte-identical,
// so their order among themselves does not matter.
merge_outcome merge_group(merge_source *const *sources, int count, merge_sink &sink);
