// The line index keeps its offsets in 32 bits until one does not fit (past
// 2 GiB) and in 64 bits from there on. With the switch brought down to small
// offsets, every file indexes, reads and scans exactly as with the 32-bit
// table: the switch at the first line, inside the first block and after it,
// with long lines, carriage returns, Ctrl-Z and the 15,000-line limit.
#include "browser/line_index.h"
#include "browser/search.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

class LineIndexWideTest : public ::testing::Test {
 protected:
  void SetUp() override { line_index_reset(); }
  void TearDown() override {
    line_file_close(&file_);
    line_index_reset();
  }

  // All that can be asked of an index of the file: offsets, count, flag,
  // the line at a few offsets, a few search lines and scan results.
  struct index_view {
    std::vector<int64_t> offsets;
    bool truncated;
    std::vector<int> lines_at;
    std::vector<std::string> texts;
    std::vector<int> candidates;
    bool operator==(const index_view &) const = default;
  };

  void index_file(const std::string &bytes) {
    std::string path = dir_ + "/f" + std::to_string(serial_++);
    FILE *f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    line_file_close(&file_);
    EXPECT_EQ(line_file_open(path.c_str(), &file_), LINE_OPEN_OK);
    EXPECT_TRUE(build_line_index(&file_));
  }
  // Indexes BYTES with offsets above LIMIT (0: none) in the 64-bit table,
  // after another file has filled the 32-bit one.
  index_view index_with_limit(const std::string &bytes, int64_t limit) {
    line_index_reset();
    index_file(std::string(2 * LINE_INDEX_MAX_LINES, '\n'));
    if (limit > 0) line_index_set_narrow_limit(limit);
    index_file(bytes);
    index_view v;
    for (int n = 1; n <= line_count() + 1; ++n) v.offsets.push_back(line_offset(n));
    v.truncated = index_truncated();
    for (size_t at = 0; at < bytes.size() + 2; at += 997) v.lines_at.push_back(line_at_offset(at));
    for (int n = 1; n <= line_count(); n += 53) {
      char line[LINE_BUFFER_SIZE];
      int length = 0;
      read_search_line(line, n, &file_, &length);
      v.texts.emplace_back(line, length);
      v.candidates.push_back(search_next_candidate(n, "ab", &file_));
    }
    return v;
  }

  scratch_dir scratch_{"line_index_wide_"};
  std::string dir_ = scratch_.path();
  int serial_ = 0;
  line_file file_{-1, 0, 0, 0, false, false, {}};
};

TEST_F(LineIndexWideTest, SixtyFourBitTableIndexesAsThirtyTwoBitOne) {
  std::mt19937 rng(20240617);
  const char alphabet[] = "ab \r\n\n\n";
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    size_t size = 3 * LINE_FILE_BUFFER_SIZE + rng() % LINE_FILE_BUFFER_SIZE;
    while (bytes.size() < size) {
      if (rng() % 100 == 0) bytes += std::string(rng() % 1200, 'L');
      bytes += alphabet[rng() % (sizeof alphabet - 1)];
    }
    if (round == 3) bytes[bytes.size() - 100] = 0x1A;
    index_view narrow = index_with_limit(bytes, 0);
    for (int64_t limit : {int64_t{1}, int64_t{700}, int64_t{LINE_FILE_BUFFER_SIZE + 5},
                          static_cast<int64_t>(bytes.size() - 50)}) {
      SCOPED_TRACE(limit);
      EXPECT_EQ(index_with_limit(bytes, limit), narrow);
    }
  }
}

TEST_F(LineIndexWideTest, TableLimitAfterTheSwitch) {
  std::string bytes;
  for (int i = 0; i <= LINE_INDEX_MAX_LINES; ++i) bytes += "ab\n";
  index_view narrow = index_with_limit(bytes, 0);
  ASSERT_TRUE(narrow.truncated);
  EXPECT_EQ(index_with_limit(bytes, 30000), narrow);
}

}  // namespace
