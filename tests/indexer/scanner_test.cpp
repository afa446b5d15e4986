// Block reader and word scanner: the words and word positions next_word
// delivers for small texts, and the reader's push-back limits.
#include "scan_test_support.h"

#include <utility>
#include <vector>

namespace {

using scan_test::work_dir_test;
using word_list = std::vector<std::pair<std::string, int32_t>>;

struct scan_case {
  const char *name;
  std::string input;
  const char *marker;
  word_list expected;
};

// Test names in place of the bytes of a case.
[[maybe_unused]] void PrintTo(const scan_case &c, std::ostream *os) { *os << c.name; }

std::string blanks(size_t n) { return std::string(n, ' '); }

// Bytes 0..2045 blanks, so that the byte at 2046 is the second-last of the
// first block.
const std::string near_block_end = blanks(READ_BLOCK_SIZE - 2);

const scan_case scan_cases[] = {
    {"sentence_positions", "The cat sat.\r\n", "XXXXXXX", {{"THE", 0}, {"CAT", 3}, {"SAT", 7}}},
    {"separator_document",
     "Annual report.\r\n###\r\nSecond part\r\n###\r\nThird",
     "###",
     {{"ANNUAL", 0}, {"REPORT", 6}, {"###", 15}, {"SECOND", 20}, {"PART", 27}, {"###", 33}}},
    {"marker_glued_to_word_not_recognised", "x###y ### z12 ab 9z", "###", {{"###", 5}, {"Z12", 9}}},
    {"control_and_high_bytes_drop_the_word_before",
     std::string("one\x1atwo three\xffsix\r\n"),
     "XXXXXXX",
     {{"TWO", 3}, {"SIX", 13}}},
    {"hyphen_dot_and_bang_rules",
     "exam-\r\n  ple well-known U.S.A. wow!\r\n",
     "XXXXXXX",
     {{"EXAMPLE", 0}, {"WELL", 12}, {"KNOWN", 18}, {"U.S.A", 23}, {"WOW!", 30}}},
    {"word_at_end_of_file_dropped",
     "exam-\r\n  ple well-known U.S.A. wow!",
     "XXXXXXX",
     {{"EXAMPLE", 0}, {"WELL", 12}, {"KNOWN", 18}, {"U.S.A", 23}}},
    {"dot_ends_word_also_at_end_of_file", "pi 3.14 end.", "XXXXXXX", {{"3.14", 2}, {"END", 7}}},
    {"hyphen_at_end_of_file_keeps_word", "exam-\r\n", "XXXXXXX", {{"EXAM", 0}}},
    {"hyphen_then_punctuation_on_next_line", "exam-\r\n (ple\r\n", "XXXXXXX",
     {{"EXAM", 0}, {"PLE", 9}}},
    {"twenty_five_letters_split_at_eighteen",
     "ABCDEFGHIJKLMNOPQRSTUVWXY\r\n",
     "XXXXXXX",
     {{"ABCDEFGHIJKLMNOPQR", 0}, {"STUVWXY", 17}}},
    {"dot_appends_not_counted_word_runs_on_kept_to_19",
     "abcdefghijklmnop.qrstuvwxyz next\r\n",
     "XXXXXXX",
     {{"ABCDEFGHIJKLMNOP.QR", 0}, {"NEXT", 27}}},
    {"underscore_joins_word", "snake_case x\r\n", "XXXXXXX", {{"SNAKE_CASE", 0}}},
    {"docstrt_is_an_ordinary_word_here", "docstrt here\r\n", "DOCSTRT",
     {{"DOCSTRT", 0}, {"HERE", 7}}},
    {"lower_case_punctuation_marker_upper_cased", "x #ab y\r\n", "#ab", {{"#AB", 1}}},
    {"short_words_dropped_digits_kept", "a of ab 7 42 1A A1\r\n", "XXXXXXX",
     {{"7", 7}, {"42", 9}, {"1A", 12}}},
    {"marker_across_block_boundary_recognised",
     blanks(READ_BLOCK_SIZE - 1) + "### cat\r\n",
     "###",
     {{"###", READ_BLOCK_SIZE - 2}, {"CAT", READ_BLOCK_SIZE + 2}}},
    // A failed marker check gives its bytes back, but not into the block
    // before: 'C' at 2047 is lost and the word reads 'ATS'.
    {"push_back_cannot_reach_previous_block",
     near_block_end + "#CATS\r\n",
     "#XY",
     {{"ATS", READ_BLOCK_SIZE}}},
    {"push_back_within_block_keeps_word", blanks(100) + "#CATS\r\n", "#XY", {{"CATS", 102}}},
    {"hyphen_push_back_at_block_start", blanks(READ_BLOCK_SIZE - 5) + "well-known\r\n", "XXXXXXX",
     {{"WELL", READ_BLOCK_SIZE - 6}, {"KNOWN", READ_BLOCK_SIZE}}},
    {"empty_marker_never_matches", "## word\r\n", "", {{"WORD", 2}}},
};

class scanner_cases : public work_dir_test, public ::testing::WithParamInterface<scan_case> {};

TEST_P(scanner_cases, delivers_words_and_positions) {
  const scan_case &c = GetParam();
  write_file("text.txt", c.input);
  set_marker(c.marker);
  FILE *text = std::fopen("text.txt", "rb");
  ASSERT_NE(text, nullptr);
  scanner_start_file();

  word_list got;
  char word[WORD_BUFFER_SIZE];
  int32_t position = -1;
  while (next_word(text, word, &position) == 1) got.emplace_back(word, position);
  EXPECT_EQ(got, c.expected);
  // end of input stays end of input
  EXPECT_EQ(next_word(text, word, &position), 0);
  std::fclose(text);
}

INSTANTIATE_TEST_SUITE_P(scanner, scanner_cases, ::testing::ValuesIn(scan_cases),
                         [](const auto &info) { return std::string(info.param.name); });

using reader_test = work_dir_test;

TEST_F(reader_test, push_back_stays_within_block) {
  std::string bytes;
  for (int i = 0; i < READ_BLOCK_SIZE + 2; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  write_file("text.txt", bytes);
  FILE *text = std::fopen("text.txt", "rb");
  ASSERT_NE(text, nullptr);
  scanner_start_file();
  EXPECT_EQ(scanner_position(), 0);

  int b = 0;
  for (int i = 0; i < READ_BLOCK_SIZE; ++i) b = read_text_byte(text);
  EXPECT_EQ(b, static_cast<unsigned char>(bytes[READ_BLOCK_SIZE - 1]));
  EXPECT_EQ(scanner_position(), READ_BLOCK_SIZE - 1);

  // first byte of the second block: it can be given back once...
  EXPECT_EQ(read_text_byte(text), static_cast<unsigned char>(bytes[READ_BLOCK_SIZE]));
  unread_text_byte();
  EXPECT_EQ(scanner_position(), READ_BLOCK_SIZE);
  EXPECT_EQ(read_text_byte(text), static_cast<unsigned char>(bytes[READ_BLOCK_SIZE]));
  EXPECT_EQ(scanner_position(), READ_BLOCK_SIZE);
  // ...but the byte before it lies in the previous block
  unread_text_byte();
  unread_text_byte();
  EXPECT_EQ(read_text_byte(text), static_cast<unsigned char>(bytes[READ_BLOCK_SIZE]));
  EXPECT_EQ(read_text_byte(text), static_cast<unsigned char>(bytes[READ_BLOCK_SIZE + 1]));

  // end of input: the position stays on the last byte, a push-back does
  // nothing and every later read is end of input again
  EXPECT_EQ(read_text_byte(text), TEXT_END);
  EXPECT_EQ(scanner_position(), READ_BLOCK_SIZE + 1);
  unread_text_byte();
  EXPECT_EQ(read_text_byte(text), TEXT_END);
  EXPECT_EQ(scanner_position(), READ_BLOCK_SIZE + 1);
  std::fclose(text);
}

TEST_F(reader_test, all_byte_values_pass_through) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  write_file("text.txt", bytes);
  FILE *text = std::fopen("text.txt", "rb");
  ASSERT_NE(text, nullptr);
  scanner_start_file();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(read_text_byte(text), i);
  EXPECT_EQ(read_text_byte(text), TEXT_END);
  std::fclose(text);
}

}  // namespace
