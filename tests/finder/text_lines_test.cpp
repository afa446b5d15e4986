// The line a hit stands in: the stretch around it cut at line ends (LF, CR,
// Ctrl-Z) and at the reach asked on each side, the listing's form of it,
// and line numbers and columns counted as grep -n counts, paused by a stop
// test and counted again from the start for an offset before the last.
#include "finder/text_hits.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// TEXT in a scratch file, open for reading.
class text_file_test : public ::testing::Test {
 protected:
  std::FILE *open_text(const std::string &text) {
    std::string path = dir_.path() + "/t.txt";
    std::ofstream(path, std::ios::binary) << text;
    stream_ = std::fopen(path.c_str(), "rb");
    return stream_;
  }
  void TearDown() override {
    if (stream_ != nullptr) std::fclose(stream_);
  }
  scratch_dir dir_{"text_lines_"};
  std::FILE *stream_ = nullptr;
};

struct stretch_case {
  const char *name;
  std::string text;
  int64_t anchor, before, after;
  bool found;
  std::string line;
  int64_t start;
};

[[maybe_unused]] void PrintTo(const stretch_case &c, std::ostream *os) { *os << c.name; }

const stretch_case stretch_cases[] = {
    {"lf_on_both_sides", "one\ntwo three\nfour", 8, 200, 200, true, "two three", 4},
    {"cr_lf_line", "one\r\ntwo\r\n", 6, 200, 200, true, "two", 5},
    {"ctrl_z_ends_the_line", "ab cd\x1a" "ef", 3, 200, 200, true, "ab cd", 0},
    {"reach_before", "abcdefghij", 6, 2, 200, true, "efghij", 4},
    {"reach_after", "abcdefghij", 2, 200, 3, true, "abcde", 0},
    {"anchor_at_a_line_end", "ab\ncd", 2, 200, 200, true, "ab", 0},
    {"anchor_past_the_end", "abc", 3, 200, 200, false, "", -1},
    {"no_anchor", "abc", -1, 200, 200, false, "", -1},
};

class text_line_stretch_test : public text_file_test,
                               public ::testing::WithParamInterface<stretch_case> {};

TEST_P(text_line_stretch_test, cuts_at_line_ends_and_reach) {
  const stretch_case &c = GetParam();
  std::FILE *text = open_text(c.text);
  std::string line = "";
  int64_t start = -1;
  EXPECT_EQ(text_line_stretch(text, c.anchor, c.before, c.after, line, start), c.found);
  EXPECT_EQ(line, c.line);
  EXPECT_EQ(start, c.start);
}

INSTANTIATE_TEST_SUITE_P(lines, text_line_stretch_test, ::testing::ValuesIn(stretch_cases));

// The listing's form: control bytes as blanks, blanks at both ends dropped,
// TEXT_LINE_REACH bytes on each side at most.
TEST_F(text_file_test, line_at_as_the_listing_shows_it) {
  std::string wide(600, 'a');
  std::FILE *text = open_text("x\n \t one\x7f two  \r\n" + wide + "\n");
  EXPECT_EQ(text_line_at(text, 5), "one  two");
  EXPECT_EQ(text_line_at(text, 17 + 300), std::string(TEXT_LINE_REACH * 2, 'a'));
  EXPECT_EQ(text_line_at(text, 17 + 600 + 10), "");  // past the end
}

TEST_F(text_file_test, lines_counted_in_order_paused_and_again) {
  std::string text = std::string(70000, 'a') + "\nb\ncd\n";  // more than one block before line 2
  text_lines lines(open_text(text));
  EXPECT_EQ(lines.line_of(0), 1);
  EXPECT_EQ(lines.column_of(0), 1);
  // A stop before the first block read pauses the count; it goes on later.
  EXPECT_EQ(lines.line_of(70003, [] { return true; }), -1);
  EXPECT_TRUE(lines.stopped());
  int asked = 0;
  EXPECT_EQ(lines.line_of(70003, [&] { return ++asked > 1; }), -1);  // one block, then stopped
  EXPECT_TRUE(lines.stopped());
  EXPECT_EQ(lines.line_of(70003), 3);
  EXPECT_FALSE(lines.stopped());
  EXPECT_EQ(lines.column_of(70003), 1);
  EXPECT_EQ(lines.line_of(70004), 3);
  EXPECT_EQ(lines.column_of(70004), 2);
  // An offset before the last is counted from the start again.
  EXPECT_EQ(lines.line_of(70001), 2);
  EXPECT_EQ(lines.column_of(70001), 1);
  EXPECT_EQ(lines.line_of(5), 1);
  EXPECT_EQ(lines.column_of(5), 6);
  // Past the end of the text the count cannot be told.
  EXPECT_EQ(lines.line_of(text.size() + 10), -1);
  EXPECT_FALSE(lines.stopped());
}

}  // namespace
