// The search's block scan over the raw file bytes: it may pass a line only
// when reading that line would find no match in it. Lines are checked
// against the line-by-line model (read_search_line and search_find): matches
// split by carriage returns, cut by the 499-character pieces, across the
// reader's blocks, in either letter case, next to NUL bytes and at the end
// of a truncated index.
#include "browser/line_index.h"
#include "browser/search.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace {

class SearchScanTest : public ::testing::Test {
 protected:
  void SetUp() override { line_index_reset(); }
  void TearDown() override { line_file_close(&file_); }
  void index_bytes(const std::string &bytes) {
    std::string path = dir_ + "/f" + std::to_string(serial_++);
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    line_file_close(&file_);
    ASSERT_EQ(line_file_open(path.c_str(), &file_), LINE_OPEN_OK);
    ASSERT_TRUE(build_line_index(&file_));
  }
  // Line N holds TARGET, as the line-by-line search reads it.
  bool line_matches(int n, const std::string &target) {
    char line[LINE_BUFFER_SIZE];
    int length = 0;
    if (!read_search_line(line, n, &file_, &length)) return false;
    return search_find(line, length, 0, target.c_str()) != nullptr;
  }
  // The first line from FIRST on that holds TARGET, or line_count() + 1.
  int model_first_match(int first, const std::string &target) {
    int n = first;
    while (n <= line_count() && !line_matches(n, target)) ++n;
    return n;
  }
  // Checks the scan from every line FIRST (every STEP-th): it passes no
  // matching line and stays within the index. With EXACT it gives the first
  // matching line itself (or the last line when none follows).
  void check_scan(const std::string &target, bool exact, int step = 1) {
    for (int first = 1; first <= line_count(); first += step) {
      int got = search_next_candidate(first, target.c_str(), &file_);
      int want = model_first_match(first, target);
      SCOPED_TRACE("target \"" + target + "\" from line " + std::to_string(first));
      ASSERT_GE(got, first);
      ASSERT_LE(got, std::max(first, line_count()));
      ASSERT_LE(got, want);
      if (exact) {
        ASSERT_EQ(got, std::min(want, line_count()));
      }
    }
  }

  scratch_dir scratch_{"search_scan_"};
  std::string dir_ = scratch_.path();
  int serial_ = 0;
  line_file file_{-1, 0, 0, 0, false, false, {}};
};

TEST_F(SearchScanTest, PassesOnlyLinesWithoutAMatch) {
  const std::string long_line = std::string(498, 'x') + "ab" + std::string(100, 'y') + "\n";
  struct {
    const char *name;
    std::string bytes;
    std::string target;
    bool exact;  // no carriage return joins characters: the first hit itself
  } cases[] = {
      {"either letter case", "one\ntwo\nThReE\nfour\nthree\n", "three", true},
      {"target of one character", "aaa\nbbb\nccc\nb\n", "B", true},
      {"no match at all", "one\ntwo\nthree\n", "four", true},
      {"match on the last line only", "one\ntwo\nthree\n", "ree", true},
      {"carriage return inside a match", "one\ntw\ro\nthree\n", "two", false},
      {"carriage returns before line feeds", "one\r\ntwo\r\r\nthree\r\n", "three", true},
      {"line feed ends a match", "abc\ndef\n", "cd", true},
      {"499-character piece cuts a match", long_line + "ab\n", "ab", true},
      {"NUL bytes beside a match", std::string("a\0b\nxx\0ab\0\n", 11), "ab", true},
      {"punctuation is exact", "a@b\na`b\n[x]\n{x}\n", "{X}", true},
      {"bytes from 0x80 up, searched line by line", "\xe1\xc1\nA\xc1\n", "a\xc1", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    index_bytes(c.bytes);
    check_scan(c.target, c.exact);
  }
}

// Files of many blocks with every kind of line end, carriage returns inside
// lines and long lines; targets of letters, blanks and punctuation.
TEST_F(SearchScanTest, RandomFilesAgainstTheLineByLineSearch) {
  std::mt19937 rng(20240611);
  const std::string targets[] = {"ab", "Ba", "a b", "c", "abcab", "b.a"};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const bool returns = round % 2 == 1;
    // Ten bytes each: carriage returns in one, NUL bytes in the other.
    const char *alphabet = returns ? "aAbBc .\r\n\n" : "aAbBc .\n\n\0";
    constexpr unsigned letters = 10;
    std::string bytes;
    size_t size = 3 * LINE_FILE_BUFFER_SIZE + rng() % LINE_FILE_BUFFER_SIZE;
    while (bytes.size() < size) {
      if (rng() % 200 == 0) bytes += std::string(rng() % 1200, 'z');
      bytes += alphabet[rng() % letters];
    }
    index_bytes(bytes);
    for (const std::string &target : targets) check_scan(target, !returns, 37);
  }
}

TEST_F(SearchScanTest, LinesLongerThanABlockAreReadOneByOne) {
  // One line of 10 characters among a whole block of carriage returns.
  std::string bytes = "one\nt" + std::string(LINE_FILE_BUFFER_SIZE + 10, '\r') + "wo\nthree two\n";
  index_bytes(bytes);
  ASSERT_EQ(line_count(), 3);
  check_scan("two", false);
  EXPECT_EQ(search_next_candidate(2, "two", &file_), 2);
}

TEST_F(SearchScanTest, TruncatedIndexEndsTheScan) {
  std::string bytes;
  for (int i = 1; i <= LINE_INDEX_MAX_LINES; ++i) bytes += "line\n";
  bytes += "target\n";
  index_bytes(bytes);
  ASSERT_TRUE(index_truncated());
  EXPECT_EQ(search_next_candidate(1, "target", &file_), LINE_INDEX_MAX_LINES);
  EXPECT_FALSE(line_matches(LINE_INDEX_MAX_LINES, "target"));
}

}  // namespace
