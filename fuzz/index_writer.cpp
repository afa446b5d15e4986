// Fuzz target: the index writer's line input (output_to_index mode 32) over
// arbitrary lines, between an open and a close, with the two files it
// leaves checked against each other: every accepted line is one posting in
// the binary index, and the alphabetic index's offsets and counts add up.
//
// Input: the lines, each ended by a line feed (kept, as the merge passes
// them on) or by the end of the input; a zero byte ends a line's text.
#include "fuzz/fuzz_support.h"
#include "indexer/index_writer.h"
#include "indexer/journal.h"

#include <cstdlib>
#include <string>

namespace {

constexpr size_t NUMBER_WIDTH = 10;
constexpr size_t NUMBERS_WIDTH = 2 * NUMBER_WIDTH;
constexpr int POSTING_BYTES = 4;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_enter_temp_dir("index_writer");
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view in(reinterpret_cast<const char *>(data), size);
  fuzz_clear_dir();
  journal_reset();
  index_writer_reset();

  fuzz_check(output_to_index("x 1\r\n", nullptr, nullptr, INDEX_LINE) == -1,
             "a line accepted before the open");
  output_to_index(nullptr, "IDX.ALP", "IDX.BIN", INDEX_OPEN);
  long accepted = 0;
  size_t at = 0;
  while (at < in.size()) {
    size_t end = in.find('\n', at);
    end = end == std::string_view::npos ? in.size() : end + 1;
    std::string line(in.substr(at, end - at));
    at = end;
    int16_t result = output_to_index(line.c_str(), nullptr, nullptr, INDEX_LINE);
    fuzz_check(result == 1 || result == -1, "mode 32 result");
    if (result == 1) ++accepted;
  }
  output_to_index(nullptr, nullptr, nullptr, INDEX_CLOSE);
  fuzz_check(journal_open_count() == 0, "index files left open");

  std::string alp = fuzz_read_file("IDX.ALP");
  std::string bin = fuzz_read_file("IDX.BIN");
  fuzz_check(bin.size() == static_cast<size_t>(accepted) * POSTING_BYTES,
             "binary index size differs from the postings accepted");
  if (accepted == 0) {
    fuzz_check(alp == "0         \r\n", "the empty index is not the count 0 alone");
    return 0;
  }
  // Each line ends with the offset and the count, 10 characters each; the
  // word before them holds no line feed, so lines split at "\r\n" cleanly
  // unless a word holds a CR LF pair (white space ends a word, so none can).
  long postings = 0;
  size_t line_start = 0;
  while (line_start < alp.size()) {
    size_t end = alp.find("\r\n", line_start);
    fuzz_check(end != std::string::npos, "alphabetic index line without CR LF");
    std::string line = alp.substr(line_start, end - line_start);
    line_start = end + 2;
    fuzz_check(line.size() > NUMBERS_WIDTH, "alphabetic index line too short");
    long offset = std::strtol(line.substr(line.size() - NUMBERS_WIDTH, NUMBER_WIDTH).c_str(),
                              nullptr, 10);
    long count = std::strtol(line.substr(line.size() - NUMBER_WIDTH).c_str(), nullptr, 10);
    fuzz_check(offset == postings * POSTING_BYTES, "entry offset");
    fuzz_check(count > 0, "entry without postings");
    postings += count;
  }
  fuzz_check(postings == accepted, "entry counts differ from the postings accepted");
  return 0;
}
