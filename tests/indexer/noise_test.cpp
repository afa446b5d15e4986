// Noise words: the short-word rule, the case-insensitive table, the first
// 200 words, white-space separation, long words kept whole and the missing
// file.
#include "scan_test_support.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using scan_test::work_dir_test;
using ::testing::HasSubstr;

struct rejection_case {
  const char *name;
  const char *noise_file;
  const char *word;
  int16_t rejected;
};

[[maybe_unused]] void PrintTo(const rejection_case &c, std::ostream *os) { *os << c.name; }

// The short-word rule looks at the first character and the length: A1 is dropped, 1A is kept.
// Longer words, and those that begin with a digit, are dropped only when listed as a whole. In the
// last case @ and ` differ just in the bit that separates upper from lower case letters, so
// folding by that bit alone would wrongly match.
const rejection_case rejection_cases[] = {
    {"one_letter", "", "A", 1},
    {"two_letters", "", "OF", 1},
    {"two_letters_listed_or_not", "ab", "AB", 1},
    {"one_digit", "", "7", 0},
    {"two_digits", "", "42", 0},
    {"digit_then_letter", "", "1A", 0},
    {"letter_then_digit", "", "A1", 1},
    {"three_letters_empty_list", "", "CAT", 0},
    {"listed_lower_case", "the And OF", "THE", 1},
    {"listed_mixed_case", "the And OF", "AND", 1},
    {"listed_but_short_anyway", "the And OF", "OF", 1},
    {"not_listed", "the And OF", "CAT", 0},
    {"listed_digit_word", "1999", "1999", 1},
    {"prefix_of_listed_word", "there", "THE", 0},
    {"listed_word_is_prefix", "the", "THERE", 0},
    {"punctuation_is_not_folded", "a@b", "A`B", 0},
};

class rejection_cases_test : public work_dir_test,
                             public ::testing::WithParamInterface<rejection_case> {};

TEST_P(rejection_cases_test, decides) {
  const rejection_case &c = GetParam();
  // The file has to be in place before the first query, because that query loads the list.
  write_file(NOISE_FILE_NAME, c.noise_file);
  EXPECT_EQ(is_rejected_word(c.word), c.rejected);
}

INSTANTIATE_TEST_SUITE_P(noise, rejection_cases_test, ::testing::ValuesIn(rejection_cases),
                         [](const auto &info) { return std::string(info.param.name); });

using noise_test = work_dir_test;

// Zero padding gives the numbers used here the same length, so no word is a prefix of another: 7
// becomes Noise007.
std::string word_number(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "Noise%03d", i);
  return text;
}

TEST_F(noise_test, only_first_200_words_in_file_order_count) {
  std::vector<int> order(250);
  for (int i = 0; i < 250; ++i) order[i] = i;
  // Shuffling separates file order from alphabetical order. With a sorted file, a loader that
  // sorted first and then cut at 200 would pass unnoticed. The check holds for any shuffle result.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::string file;
  for (int i : order) file += word_number(i) + " ";
  write_file(NOISE_FILE_NAME, file);

  EXPECT_EQ(load_noise_words(), NOISE_MAX_WORDS);
  for (int k = 0; k < 250; ++k) {
    std::string upper = word_number(order[k]);
    // The file has mixed case, but lookups are made in upper case, the form in which the scanner
    // delivers words.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // K is the place in the file, so the words at 0 to 199 must be found and the 50 after them
    // must not.
    EXPECT_EQ(is_noise_word(upper.c_str()), k < NOISE_MAX_WORDS ? 1 : 0) << upper;
  }
}

TEST_F(noise_test, any_white_space_separates_words) {
  const std::vector<std::string> layouts = {
      "zebra\r\napple\r\nmango\r\nkiwi\r\n",
      "zebra apple mango kiwi",
      "\t zebra\v\vapple\f mango\n\n\nkiwi   \r",
  };
  for (const std::string &layout : layouts) {
    // A loaded list is kept until it is reset. Without this call the later layouts would be
    // checked against the words of the first.
    noise_reset();
    write_file(NOISE_FILE_NAME, layout);
    EXPECT_EQ(load_noise_words(), 4) << layout;
    for (const char *w : {"ZEBRA", "APPLE", "MANGO", "KIWI"}) EXPECT_EQ(is_noise_word(w), 1) << w;
    EXPECT_EQ(is_noise_word("PEAR"), 0);
  }
}

TEST_F(noise_test, word_longer_than_slot_kept_whole) {
  // 20 characters, among neighbours before and after it in the table
  write_file(NOISE_FILE_NAME, "abcdefghijklmnopqrst abc zzz abcdefghijklmnopqrsz");
  EXPECT_EQ(load_noise_words(), 4);
  EXPECT_EQ(is_noise_word("ABCDEFGHIJKLMNOPQRST"), 1);
  EXPECT_EQ(is_noise_word("ABCDEFGHIJKLMNOPQ"), 0);
  EXPECT_EQ(is_noise_word("ABCDEFGHIJKLMNOPQRSZ"), 1);
  EXPECT_EQ(is_noise_word("ABC"), 1);
  EXPECT_EQ(is_noise_word("ZZZ"), 1);
  // the scanner never delivers more than 19 characters, so the word itself
  // can never drop a text word
  EXPECT_EQ(is_rejected_word("ABCDEFGHIJKLMNOPQRS"), 0);
}

TEST_F(noise_test, list_loaded_once_per_build) {
  write_file(NOISE_FILE_NAME, "cat");
  EXPECT_EQ(is_rejected_word("CAT"), 1);
  write_file(NOISE_FILE_NAME, "dog");
  // The changed file is ignored: CAT is still dropped and DOG, listed only now, is kept.
  EXPECT_EQ(is_rejected_word("CAT"), 1);
  EXPECT_EQ(is_rejected_word("DOG"), 0);
  std::string journal = read_file(JOURNAL_NAME);
  EXPECT_THAT(journal, HasSubstr("  noise.wds  rb  noise_file  noise.wds   files open=1"));
  EXPECT_THAT(journal, HasSubstr(" noise_file  files open =0"));
  // The search starts at the first closing entry, after the name in that entry, so a further
  // mention of noise_file could only come from another opening.
  EXPECT_EQ(journal.find("noise_file", journal.find("files open =0")), std::string::npos)
      << "the list was opened a second time";
}

TEST_F(noise_test, missing_file_ends_build_at_first_candidate) {
  std::filesystem::remove(NOISE_FILE_NAME);
  // even a word that the short-word rule drops loads the list first
  EXPECT_EXIT(
      {
        scan_test::console_to_stderr();
        is_rejected_word("A");
      },
      ::testing::ExitedWithCode(1), HasSubstr("\n ERROR -- cant open file noise.wds"));
}

TEST_F(noise_test, directory_in_place_of_the_list_is_a_list_that_cannot_be_opened) {
  std::filesystem::remove(NOISE_FILE_NAME);
  // On Linux, opening a directory for reading can succeed and fail only at the first read. The
  // test requires the same message as for a missing file, not an empty list.
  std::filesystem::create_directory(NOISE_FILE_NAME);
  EXPECT_EXIT(
      {
        scan_test::console_to_stderr();
        is_rejected_word("WORD");
      },
      ::testing::ExitedWithCode(1), HasSubstr("\n ERROR -- cant open file noise.wds"));
}

}  // namespace
