// The browsed file's reader and line index: pieces of 499 characters, dropped
// carriage returns counted in the offsets, Ctrl-Z ending the file, the
// 15,000-line table, display and search reads, files that are not text.
#include "browser/line_index.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class LineIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { line_index_reset(); }
  void TearDown() override { line_file_close(&file_); }
  // Writes BYTES to a fresh file, opens and indexes it.
  void index_bytes(const std::string &bytes) {
    path_ = dir_ + "/f" + std::to_string(serial_++);
    FILE *f = fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    line_file_close(&file_);
    ASSERT_EQ(line_file_open(path_.c_str(), &file_), LINE_OPEN_OK);
    ASSERT_TRUE(build_line_index(&file_));
  }
  std::string search_line(int n) {
    char buffer[LINE_BUFFER_SIZE];
    int length = -1;
    EXPECT_TRUE(read_search_line(buffer, n, &file_, &length));
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer, length);
  }
  std::string display_line(int n, int shift) {
    browse_view.column_shift = shift;
    char buffer[DISPLAY_BUFFER_SIZE];
    int length = -1;
    EXPECT_TRUE(read_display_line(buffer, n, &file_, &length));
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer, length);
  }
  std::vector<int64_t> offsets() {
    std::vector<int64_t> all;
    for (int n = 1; n <= line_count() + 1; ++n) all.push_back(line_offset(n));
    return all;
  }

  scratch_dir scratch_{"line_index_"};
  std::string dir_ = scratch_.path(), path_;
  int serial_ = 0;
  line_file file_{-1, 0, 0, 0, false, false, {}};
};

// The described reads, one byte at a time: the offsets a text reader of
// 499-character lines stores, as a model for the buffered reader.
std::vector<int64_t> model_offsets(const std::string &bytes, bool *truncated) {
  std::vector<int64_t> out;
  size_t pos = 0;
  bool end = false;
  auto next_char = [&]() -> int {
    while (!end) {
      if (pos >= bytes.size() || bytes[pos] == 0x1A) {
        end = true;
        break;
      }
      char c = bytes[pos++];
      if (c != '\r') return static_cast<unsigned char>(c);
    }
    return -1;
  };
  for (;;) {
    out.push_back(static_cast<int64_t>(pos));
    if (end || out.size() == LINE_INDEX_ENTRIES) break;
    int got = 0;
    while (got < LINE_MAX_CHARS) {
      int c = next_char();
      if (c < 0) break;
      ++got;
      if (c == '\n') break;
    }
    if (got == 0) break;
  }
  *truncated = out.size() == LINE_INDEX_ENTRIES && next_char() >= 0;
  return out;
}

struct index_case {
  const char *name;
  std::string bytes;
  std::vector<int64_t> offsets;  // line starts and the end position
};

TEST_F(LineIndexTest, OffsetsOfSmallFiles) {
  const std::vector<index_case> cases = {
      {"empty", "", {0}},
      {"one line", "a\n", {0, 2}},
      {"last line without line feed", "ab\ncd", {0, 3, 5}},
      {"carriage returns dropped but counted", "ab\r\ncd\r\n", {0, 4, 8}},
      {"carriage returns inside a line", "a\r\r\rb\nc\n", {0, 6, 8}},
      {"lone carriage return is no line", "a\n\r", {0, 2}},
      {"Ctrl-Z ends the file", "abc\x1a" "def\n", {0, 3}},
      {"Ctrl-Z at a line start", "a\n\x1azz\n", {0, 2}},
      {"1000 characters in three pieces", std::string(1000, 'x'), {0, 499, 998, 1000}},
      {"499 characters and a line feed", std::string(499, 'x') + "\n", {0, 499, 500}},
      {"498 characters and a line feed", std::string(498, 'x') + "\n", {0, 499}},
      {"carriage returns do not count to 499",
       std::string(498, 'x') + "\r\r\nz", {0, 501, 502}},
      {"NUL bytes are characters", std::string("a\0b\n", 4) + "c", {0, 4, 5}},
      {"empty lines", "\n\n\n", {0, 1, 2, 3}},
  };
  for (const index_case &c : cases) {
    SCOPED_TRACE(c.name);
    index_bytes(c.bytes);
    EXPECT_EQ(offsets(), c.offsets);
    EXPECT_FALSE(index_truncated());
  }
}

TEST_F(LineIndexTest, TableLimit) {
  std::string full;
  for (int i = 0; i < LINE_INDEX_MAX_LINES; ++i) full += "line " + std::to_string(i) + "\n";
  struct {
    const char *name;
    std::string bytes;
    bool truncated;
  } cases[] = {
      {"exactly 15,000 lines", full, false},
      {"15,000 lines, the last without line feed", full.substr(0, full.size() - 1), false},
      {"15,000 lines and a carriage return", full + "\r", false},
      {"15,000 lines and a Ctrl-Z", full + "\x1a" "more\n", false},
      {"15,001 lines", full + "one more\n", true},
      {"15,000 lines and one character", full + "x", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    index_bytes(c.bytes);
    EXPECT_EQ(line_count(), LINE_INDEX_MAX_LINES);
    EXPECT_EQ(index_truncated(), c.truncated);
    EXPECT_EQ(search_line(LINE_INDEX_MAX_LINES).substr(0, 10), "line 14999");
  }
}

// Random files far larger than the reader's buffer, dense in carriage
// returns, line feeds, Ctrl-Z and long lines: the buffered reader stores the
// offsets the described reads give.
TEST_F(LineIndexTest, BufferedReaderMatchesByteReads) {
  std::mt19937 rng(20240601);
  const char alphabet[] = "abc \t\r\r\n\n\xff";
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    size_t size = 20000 + rng() % (4 * LINE_FILE_BUFFER_SIZE);
    int long_runs = round % 3;  // some files with long lines, some without
    while (bytes.size() < size) {
      if (long_runs && rng() % 50 == 0) bytes += std::string(rng() % 1500, 'L');
      bytes += alphabet[rng() % (sizeof alphabet - 1)];
    }
    if (round % 4 == 3) bytes[bytes.size() / 2] = 0x1A;
    bool truncated;
    std::vector<int64_t> expected = model_offsets(bytes, &truncated);
    index_bytes(bytes);
    EXPECT_EQ(offsets(), expected);
    EXPECT_EQ(index_truncated(), truncated);
  }
}

TEST_F(LineIndexTest, SearchLineIsTheWholeLineWithItsLength) {
  index_bytes(std::string("one\r\nt\0o\n", 9) + std::string(600, 'y'));
  EXPECT_EQ(search_line(1), "one\n");
  EXPECT_EQ(search_line(2), std::string("t\0o\n", 4));
  EXPECT_EQ(search_line(3), std::string(499, 'y'));
  EXPECT_EQ(search_line(4), std::string(101, 'y'));
  char buffer[LINE_BUFFER_SIZE];
  int length;
  EXPECT_FALSE(read_search_line(buffer, 5, &file_, &length));
  EXPECT_FALSE(read_search_line(buffer, 0, &file_, &length));
}

TEST_F(LineIndexTest, DisplayLineUnderShift) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('!' + i % 90);
  index_bytes(hundred + "\n" + "abcdefg\n" + "abcdefgh\n" + "12345678");
  EXPECT_EQ(display_line(1, 0), hundred.substr(0, 76));
  EXPECT_EQ(display_line(1, 8), hundred.substr(8, 76));
  EXPECT_EQ(display_line(1, 96), hundred.substr(96) + "\n");
  EXPECT_EQ(display_line(2, 0), "abcdefg\n");
  EXPECT_EQ(display_line(2, 8), "");   // the line feed is among the skipped
  EXPECT_EQ(display_line(3, 8), "\n");
  EXPECT_EQ(display_line(3, 16), "");
  // The last line, without a line feed, exactly as long as the shift.
  EXPECT_EQ(display_line(4, 8), "");
  EXPECT_EQ(display_line(4, 16), "");
}

TEST_F(LineIndexTest, DisplayReadFollowsTheFileAcrossPieces) {
  std::string physical;
  for (int i = 0; i < 1000; ++i) physical += static_cast<char>('a' + i % 26);
  index_bytes(physical + "\n");
  ASSERT_EQ(line_count(), 3);
  EXPECT_EQ(display_line(1, 496), physical.substr(496, 76));
  EXPECT_EQ(display_line(3, 0), physical.substr(998) + "\n");
  char buffer[DISPLAY_BUFFER_SIZE];
  int length;
  EXPECT_FALSE(read_display_line(buffer, 4, &file_, &length));
}

TEST_F(LineIndexTest, OnlyRegularFilesOpen) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string sub = dir_ + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  for (const std::string &path : {dir_ + "/missing", sub, fifo, std::string("/dev/null"),
                                  std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    line_file f;
    EXPECT_EQ(line_file_open(path.c_str(), &f), LINE_OPEN_MISSING);
    EXPECT_EQ(f.fd, -1);
  }
}

TEST_F(LineIndexTest, UnreadableFileDoesNotOpen) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  index_bytes("secret\n");
  ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  line_file f;
  EXPECT_EQ(line_file_open(path_.c_str(), &f), LINE_OPEN_MISSING);
}

TEST_F(LineIndexTest, ReadErrorFailsTheIndex) {
  // Reading this process's memory image at offset 0 fails with an I/O error.
  ASSERT_EQ(line_file_open("/proc/self/mem", &file_), LINE_OPEN_OK);
  EXPECT_FALSE(build_line_index(&file_));
  EXPECT_EQ(line_count(), 0);
}

TEST_F(LineIndexTest, IndexingResetsTheView) {
  browse_view = {7, 5, 16, true};
  index_bytes("a\n");
  EXPECT_EQ(browse_view.rows_shown, 0);
  EXPECT_EQ(browse_view.column_shift, 0);
  EXPECT_FALSE(browse_view.view_moved);
}

}  // namespace

// A file that grows while it is browsed (the copy of standard input):
// extending the index after each piece gives the offsets of indexing the
// whole file at once, wherever the pieces are cut (inside a line, between
// a carriage return and its line feed, inside a long line), up to the
// table's limit, and past it when the index is unlimited.
TEST_F(LineIndexTest, ExtendingAGrowingFileGivesTheWholeFilesIndex) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "line " + std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
    if (i % 50 == 0) text += std::string(1200, 'x') + "\n";
  }
  std::string many;
  for (int i = 0; i < LINE_INDEX_MAX_LINES + 40; ++i) many += std::to_string(i) + "\n";
  const struct {
    const char *name;
    std::string bytes;
    std::vector<size_t> cuts;
    bool unlimited;
  } cases[] = {
      {"cut inside lines", text, {3, 100, 101, 2000, 2001, 5000}, false},
      {"cut between CR and LF", text, {text.find("\r\n") + 1}, false},
      {"cut inside a long line", text, {text.find("xxx") + 700}, false},
      {"grown empty", text, {0}, false},
      {"past the limit", many, {1000, many.size() - 10}, false},
      {"past the limit, unlimited", many, {1000, many.size() - 10}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    line_index_reset();
    line_index_set_unlimited(c.unlimited);
    index_bytes(c.bytes);
    std::vector<int64_t> whole = offsets();
    bool whole_truncated = index_truncated();
    // The same bytes written in pieces, the index extended after each.
    index_bytes(c.bytes.substr(0, c.cuts[0]));
    FILE *f = fopen(path_.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    for (size_t k = 0; k < c.cuts.size(); ++k) {
      size_t to = k + 1 < c.cuts.size() ? c.cuts[k + 1] : c.bytes.size();
      fwrite(c.bytes.data() + c.cuts[k], 1, to - c.cuts[k], f);
      fflush(f);
      int before = line_count();
      int added = line_index_extend(&file_);
      EXPECT_EQ(added, line_count() - before);
    }
    fclose(f);
    EXPECT_EQ(offsets(), whole);
    EXPECT_EQ(index_truncated(), whole_truncated);
    EXPECT_EQ(line_index_extend(&file_), 0);  // nothing more came
  }
}
