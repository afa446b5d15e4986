// The alphabetic index's entry line: written in its pieces or whole, it is
// the line printf's "%-20s%-10ld%-10ld\r\n" gives, and it reads back; lines
// that are no entry are refused.
#include "format/alp_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Holds the alphabetic index's line functions to what snprintf gives. The reference line built
// here is compared with the line written whole and with one put together from its pieces, then
// parsed back without its line end. Further tests take the pieces singly: number fields, the line
// of an index without entries, an offset raised inside a finished line, and input that parsing
// must refuse.
std::string printf_line(const std::string &word, long offset, long count) {
  // snprintf returns the length the whole line needs, even when it had to cut it, so the line must
  // fit here. The longest word below has 33 bytes, which gives 33 + 10 + 10 + 2 = 55.
  char line[256];
  int length = std::snprintf(line, sizeof line, "%-20s%-10ld%-10ld\r\n", word.c_str(), offset, count);
  return std::string(line, static_cast<size_t>(length));
}

struct entry_case {
  const char *name;
  std::string word;
  long offset;
  long count;
};

// The widths are minimums, so the edges matter: 19 letters leave one blank before the offset, 20
// leave none, and longer words push the numbers to the right. A ten-digit offset likewise touches
// the count.
const entry_case entries[] = {
    {"short_word", "CAT", 0, 1},
    {"one_letter", "A", 4, 2},
    {"nineteen_letters", std::string(19, 'W'), 96, 7},
    {"twenty_letters_run_on", std::string(20, 'W'), 8, 1},
    {"long_separator_runs_on", "XQX" + std::string(30, '#'), 12, 1},
    {"own_entries", "@^@", 2147483644, 1},
    {"document_start", "DSS65535", 2147483640, 2},
    {"ten_digit_numbers", "ZEBRA", 1234567890, 1234567890},
    {"blank_inside", "XQX# x", 8, 1},
    {"high_bytes", "\xc3\x84RGER", 16, 3},
};

class alp_entries : public ::testing::TestWithParam<entry_case> {};

TEST_P(alp_entries, written_as_printf_writes_and_read_back) {
  const entry_case &c = GetParam();
  const std::string expected = printf_line(c.word, c.offset, c.count);
  EXPECT_EQ(index_alp_line(c.word, c.offset, c.count), expected);

  // in the pieces a streaming writer hands out
  char after[INDEX_ALP_AFTER_WORD_ROOM];
  char end[INDEX_ALP_NUMBER_ROOM];
  std::string pieces = c.word;
  // Only the word's length is needed here, since it alone decides the padding: CAT gets 17 blanks
  // before its offset.
  pieces.append(after, index_alp_put_after_word(c.word.size(), c.offset, after));
  pieces.append(end, index_alp_put_count(c.count, end));
  EXPECT_EQ(pieces, expected);

  index_alp_fields fields;
  // The parser takes the line without its two line-end bytes, hence the size less 2.
  ASSERT_TRUE(index_alp_parse(std::string_view(expected).substr(0, expected.size() - 2), fields));
  EXPECT_EQ(fields.word, c.word);
  EXPECT_EQ(fields.offset, c.offset);
  EXPECT_EQ(fields.count, c.count);
}

INSTANTIATE_TEST_SUITE_P(format, alp_entries, ::testing::ValuesIn(entries),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(alp_line, numbers_as_printf_writes_them) {
  // 12345678901 has eleven digits, so it overruns the ten-wide field and gets no blank; -5 is
  // followed by eight.
  for (long value : {0L, 7L, 1234567890L, 12345678901L, -5L}) {
    char text[INDEX_ALP_NUMBER_ROOM];
    char expected[64];
    int length = std::snprintf(expected, sizeof expected, "%-10ld", value);
    EXPECT_EQ(std::string(text, index_alp_put_number(value, text)), std::string(expected, length));
  }
}

TEST(alp_line, index_without_entries) {
  char text[INDEX_ALP_NUMBER_ROOM];
  EXPECT_EQ(std::string(text, index_alp_put_count(0, text)), "0         \r\n");
  EXPECT_TRUE(index_alp_is_no_entries("0         "));
  EXPECT_TRUE(index_alp_is_no_entries("0"));
  EXPECT_FALSE(index_alp_is_no_entries("1         "));
  EXPECT_FALSE(index_alp_is_no_entries("0       x "));
  EXPECT_FALSE(index_alp_is_no_entries(""));
}

// The string keeps its size, so the raised offset has to fit the field already there. With 25
// letters the offset starts at column 25 rather than 20, and 8 + 999999992 = 1000000000 fills all
// ten places.
TEST(alp_line, offset_raised_in_place) {
  const struct {
    std::string line;
    long by;
    std::string raised;
  } cases[] = {
      {printf_line("CAT", 0, 3), 400, printf_line("CAT", 400, 3)},
      {printf_line("CAT", 96, 3), 4, printf_line("CAT", 100, 3)},
      {printf_line(std::string(25, 'L'), 8, 1), 999999992, printf_line(std::string(25, 'L'), 1000000000, 1)},
      {printf_line("CAT", 12, 3), 0, printf_line("CAT", 12, 3)},
      {"0 1\r\n", 8, "0 1\r\n"},  // shorter than the numbers: left alone
  };
  for (const auto &c : cases) {
    std::string line = c.line;
    index_alp_raise_offset(line.data(), line.size(), c.by);
    EXPECT_EQ(line, c.raised) << c.line;
  }
}

TEST(alp_line, lines_that_are_no_entry_are_refused) {
  const std::pair<const char *, std::string> cases[] = {
      {"empty", ""},
      {"numbers_alone", "0         1         "},
      {"word_of_blanks", "                    0         1         "},
      {"count_of_index_without_entries", "0         "},
      {"control_byte_in_word", "CA\tT                0         1         "},
      {"two_lines_run_together", "CAT                 0         1         \rDOG                 4         1         "},
      {"offset_not_digits", "CAT                 x         1         "},
      {"offset_digits_after_blank", "CAT                 1 2       1         "},
      {"count_blank", "CAT                 0                   "},
      {"count_with_sign", "CAT                 0         -1        "},
      {"offset_with_sign", "CAT                 -4        1         "},
      {"cut_short", "CAT 0 1"},
  };
  for (const auto &[name, line] : cases) {
    index_alp_fields fields;
    EXPECT_FALSE(index_alp_parse(line, fields)) << name;
  }
}

TEST(alp_line, number_fields) {
  const std::pair<const char *, int64_t> good[] = {
      {"0", 0}, {"42        ", 42}, {"123456789012345678", 123456789012345678}};
  for (const auto &[field, value] : good) {
    // Starts at a value that none of the good fields hold, so a success that stores nothing would
    // show.
    int64_t got = -1;
    EXPECT_TRUE(index_parse_number_field(field, got)) << field;
    EXPECT_EQ(got, value) << field;
  }
  // Blanks may follow the digits but not precede or split them. The nineteen-digit number is
  // refused although it would fit in an int64_t; eighteen digits are accepted above.
  for (const char *field : {"", " 1", "1 2", "1x", "1234567890123456789", "-1"}) {
    int64_t got = 0;
    EXPECT_FALSE(index_parse_number_field(field, got)) << field;
  }
}

}  // namespace
