// Titles read from the text where a document starts: a file's first line,
// the text after a marker (on its line, or the next line with text), the
// marker as wordcat matches it, and a text that no longer shows the start.
#include "finder/text_title.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct title_case {
  const char *name;
  std::string text;
  size_t start_at;  // offset of the first word or the marker
  bool after_marker;
  const char *marker;
  std::string title;
};

[[maybe_unused]] void PrintTo(const title_case &c, std::ostream *os) { *os << c.name; }

// The position a posting holds for a word at byte OFFSET: taken at the byte
// before it, in units of 16 bytes.
int64_t posting_position(size_t offset) {
  return offset == 0 ? 0 : static_cast<int64_t>((offset - 1) / 16 * 16);
}

const std::string long_line(300, 'w');

const title_case title_cases[] = {
    {"first_line_whole", "The Harbour Log\r\nThe boats came in.\r\n", 0, false, "###",
     "The Harbour Log"},
    {"first_word_after_blank_lines", "\r\n\r\n   A Tale of Two\r\nrest\r\n", 7, false, "###",
     "A Tale of Two"},
    {"first_word_late_in_its_line", std::string(40, ' ') + "word here\r\n", 40, false, "###",
     "word here"},
    {"marker_alone_on_its_line", "last line.\r\n###\r\nStorm Warning\r\nOn Wednesday\r\n", 12, true,
     "###", "Storm Warning"},
    {"marker_then_blank_lines", "x.\r\n###\r\n\r\n  \r\nLate title\r\n", 4, true, "###",
     "Late title"},
    {"text_after_the_marker", "end.\r\n### Chapter two\r\nbody\r\n", 6, true, "###",
     "Chapter two"},
    {"glued_to_the_marker", "end.\r\n###Intro text\r\n", 6, true, "###", "Intro text"},
    {"word_marker_any_case", "end. sep Part Two\r\n", 5, true, "SEP", "Part Two"},
    {"word_marker_not_inside_a_word", "xx separate sep Real\r\n", 12, true, "SEP", "Real"},
    {"marker_as_the_files_first_word", "### First Part\r\nbody\r\n", 0, false, "###",
     "First Part"},
    {"control_bytes_blanked", "Title\x01with\tcontrols\r\n", 0, false, "###",
     "Title with controls"},
    {"cut_at_the_longest", long_line + "\r\n", 0, false, "###", std::string(200, 'w')},
    {"text_ends_at_ctrl_z", "Title\x1a more\r\n", 0, false, "###", "Title"},
    {"text_changed_no_marker", "end.\r\nno marker here any more\r\n", 6, true, "###", ""},
    {"text_changed_nothing_there", "short", 40, false, "###", ""},
    {"no_marker_known", "end.\r\n###\r\nTitle\r\n", 6, true, "", ""},
};

class text_title_test : public ::testing::TestWithParam<title_case> {};

TEST_P(text_title_test, reads_the_title) {
  const title_case &c = GetParam();
  std::FILE *text = std::tmpfile();
  ASSERT_NE(text, nullptr);
  std::fwrite(c.text.data(), 1, c.text.size(), text);
  EXPECT_EQ(text_title_at(text, posting_position(c.start_at), c.after_marker, c.marker), c.title);
  std::fclose(text);
}

INSTANTIATE_TEST_SUITE_P(texts, text_title_test, ::testing::ValuesIn(title_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
