// Fuzz target: the merge passes over damaged run files, from the first run
// list to the alphabetic and binary index, as the driver runs them
// (intermediate passes while a list names more than MERGE_FAN_IN runs, then
// the final pass).
//
// Input: parts separated by "\n~~\n", one run each (at most MAX_RUNS). The
// first line of a part is its run-list line: fields 1-6 and anything after
// field 8 are kept as they stand (the line count of field 6 is not checked
// by the merge), fields 7 and 8 are set to the checksum of the run's word
// lines and its file name "%08x.AAA", for a merge of damaged runs whose
// damage the checksums do not catch goes on to the index. The rest of the
// part is the run's word lines: any bytes, in any order, ended by a line
// feed (one is added when missing, since a run cut inside its last line is
// a checksum error that ends the build).
#include "fuzz/fuzz_support.h"
#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/driver.h"
#include "indexer/index_writer.h"
#include "indexer/indexing_pass.h"
#include "indexer/journal.h"
#include "indexer/merge.h"
#include "indexer/splitter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t MAX_RUNS = 32;
constexpr int RUN_LIST_FIELDS = 8;
constexpr int CHECKSUM_FIELD = 6;  // from 0
constexpr int NAME_FIELD = 7;

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// LINE (without its line feed) with fields 7 and 8 replaced by CHECKSUM and
// NAME; missing fields before them are "0".
std::string list_line(std::string_view line, const std::string &checksum,
                      const std::string &name) {
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_white(line[at])) ++at;
    size_t start = at;
    while (at < line.size() && !is_white(line[at])) ++at;
    if (at > start) fields.emplace_back(line.substr(start, at - start));
  }
  while (fields.size() < static_cast<size_t>(RUN_LIST_FIELDS)) fields.emplace_back("0");
  fields[CHECKSUM_FIELD] = checksum;
  fields[NAME_FIELD] = name;
  std::string text;
  for (const std::string &f : fields) text += (text.empty() ? "" : " ") + f;
  return text + "\r\n";
}

// Sum of the first bytes of the lines of WORDS (each ended by a line feed).
double checksum_of(std::string_view words) {
  double sum = 0;
  bool line_start = true;
  for (char c : words) {
    if (line_start) sum += static_cast<unsigned char>(c);
    line_start = c == '\n';
  }
  return sum;
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_enter_temp_dir("merge");
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string_view> parts =
      fuzz_split(std::string_view(reinterpret_cast<const char *>(data), size), "\n~~\n");
  if (parts.size() > MAX_RUNS) return -1;
  fuzz_clear_dir();
  journal_reset();
  index_writer_reset();
  build_state_reset();

  std::string run_list;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    size_t line_end = part.find('\n');
    std::string_view head = part.substr(0, line_end);
    std::string words(line_end == std::string_view::npos ? "" : part.substr(line_end + 1));
    if (!words.empty() && words.back() != '\n') words.push_back('\n');
    char name[32], checksum[64];
    std::snprintf(name, sizeof name, "%08x.AAA", static_cast<unsigned>(i));
    std::snprintf(checksum, sizeof checksum, "%.15g", checksum_of(words));
    std::string line = list_line(head, checksum, name);
    run_list += line;
    fuzz_write_file(name, line + words);
    note_run_file(name);  // as the indexing pass notes the runs it writes
  }
  fuzz_write_file(FIRST_RUN_LIST, run_list);

  for (int pass = 0;; ++pass) {
    std::string in_list = run_list_name(pass);
    if (count_file_lines(in_list.c_str()) > MERGE_FAN_IN) {
      merge_files(in_list.c_str(), pass_letters(pass).c_str(), run_list_name(pass + 1).c_str(),
                  MERGE_INTERMEDIATE, nullptr, nullptr);
    } else {
      merge_files(in_list.c_str(), nullptr, "IDX.LGF", MERGE_FINAL, "IDX.ALP", "IDX.BIN");
      break;
    }
  }
  fuzz_check(journal_open_count() == 0, "files left open");
  return 0;
}
