// Index writer: the alphabetic and binary index bytes, entries per word,
// refused lines, the bad mode and the names and files that stop it.
#include "build_test_support.h"

#include <filesystem>
#include <vector>

namespace {

using build_test::captured_console;
using build_test::capture_console;
using ::testing::HasSubstr;

// The tests drive one writer through output_to_index: INDEX_OPEN with the two names, INDEX_LINE
// for each word line, then INDEX_CLOSE. The writer keeps its state between the calls, so line and
// close calls pass null names, and the files are compared only after the close.
class index_writer_test : public build_test::work_dir {
 protected:
  // Opens IDX.ALP and IDX.BIN, writes LINES and closes; returns the results
  // of the line calls.
  static std::vector<int16_t> write_index(const std::vector<std::string> &lines) {
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function with a
    // result cannot do.
    EXPECT_EQ(output_to_index(nullptr, "IDX.ALP", "IDX.BIN", INDEX_OPEN), 1);
    std::vector<int16_t> results;
    for (const auto &line : lines) results.push_back(output_to_index(line.c_str(), nullptr, nullptr, INDEX_LINE));
    // The count of the last word is known only here, so its entry is complete in IDX.ALP only
    // after the close.
    EXPECT_EQ(output_to_index(nullptr, nullptr, nullptr, INDEX_CLOSE), 1);
    return results;
  }

  // Bytes are appended one at a time because a string built from a literal would stop at the first
  // zero byte, and postings are full of them.
  static std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text.push_back(static_cast<char>(v));
    return text;
  }
};

TEST_F(index_writer_test, apple_banana) {
  write_index({"APPLE 00010003\r\n", "APPLE 00020001\r\n", "BANANA 00010007\r\n"});
  // An entry is the word padded to 20 columns, then the byte offset of its first posting in
  // IDX.BIN and its posting count, 10 columns each. APPLE has two postings of 4 bytes, so BANANA
  // starts at 8.
  EXPECT_EQ(read_file("IDX.ALP"),
            "APPLE               0         2         \r\n"
            "BANANA              8         1         \r\n");
  // The eight hex digits are one 32-bit value stored low byte first: 00010003 becomes 03 00 01 00.
  EXPECT_EQ(read_file("IDX.BIN"), bytes({0x03, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00,
                                         0x07, 0x00, 0x01, 0x00}));
  std::string journal = read_file(JOURNAL_NAME);
  EXPECT_THAT(journal, HasSubstr("  IDX.ALP  wb  alpha_index  IDX.ALP   files open=1"));
  EXPECT_THAT(journal, HasSubstr("  IDX.BIN  wb  binary_index  IDX.BIN   files open=2"));
  EXPECT_THAT(journal, HasSubstr(" alpha_index  files open =1"));
  EXPECT_THAT(journal, HasSubstr(" binary_index  files open =0"));
}

TEST_F(index_writer_test, open_and_close_only_is_one_count_line) {
  write_index({});
  // Without an entry the close still writes a count field of 10 columns and the line end, 12
  // bytes, with no word or offset before it.
  EXPECT_EQ(read_file("IDX.ALP"), "0         \r\n");
  EXPECT_EQ(read_file("IDX.ALP").size(), 12u);
  EXPECT_EQ(read_file("IDX.BIN"), "");
}

TEST_F(index_writer_test, an_entry_per_run_of_equal_words_and_letter_case_counts) {
  // Equal words are joined only when adjacent: the APPLE after BEAN gets a second entry at 12,
  // past three postings. The last line has no line end and still counts, giving 5 postings of 4
  // bytes.
  write_index({"APPLE 00000001\r\n", "Apple 00000002\r\n", "BEAN 00000003\r\n",
               "APPLE 00000004\r\n", "APPLE 00000005"});
  EXPECT_EQ(read_file("IDX.ALP"),
            "APPLE               0         1         \r\n"
            "Apple               4         1         \r\n"
            "BEAN                8         1         \r\n"
            "APPLE               12        2         \r\n");
  EXPECT_EQ(read_file("IDX.BIN").size(), 20u);
}

TEST_F(index_writer_test, refused_lines_leave_the_entry_open) {
  // The literals are split after the hex escapes because the A of APPLE is a hex digit and would
  // be read as part of the escape.
  std::vector<int16_t> results =
      write_index({"APPLE 00000001\r\n", "", "\r\n", "\x1f" "APPLE 00000009\r\n",
                   "\x7f" "APPLE 00000009\r\n", "\xc1" "APPLE 00000009\r\n", "NOPOSTING\r\n",
                   "APPLE 00000002\r\n"});
  // The six refused lines return -1 and neither end nor add to the entry, so the postings on both
  // sides of them share one entry with count 2.
  EXPECT_EQ(results, (std::vector<int16_t>{1, -1, -1, -1, -1, -1, -1, 1}));
  EXPECT_EQ(read_file("IDX.ALP"), "APPLE               0         2         \r\n");
  EXPECT_EQ(read_file("IDX.BIN"), bytes({1, 0, 0, 0, 2, 0, 0, 0}));
}

// Lines that begin with the open entry's word: of the entry when the word
// ends there (a blank, or other white space, or after leading white space),
// a new entry when it goes on (APPLES), refused as any line when their first
// byte is (a word read after a leading blank that begins with a high byte),
// and one without a posting refused.
TEST_F(index_writer_test, lines_of_the_open_entry_and_lines_that_only_begin_like_it) {
  std::vector<int16_t> results =
      write_index({"APPLE 00000001\r\n", "APPLE\t00000002\r\n", " APPLE 00000003\r\n",
                   "APPLE \r\n", "APPLES 00000004\r\n", "APPLE 00000005\r\n",
                   " \xc1" "AB 00000006\r\n", "\xc1" "AB 00000007\r\n", "\xc1" "AB\t00000008\r\n",
                   " \xc1" "AB 00000009\r\n"});
  EXPECT_EQ(results, (std::vector<int16_t>{1, 1, 1, -1, 1, 1, 1, -1, -1, 1}));
  // Three postings put APPLES at 12, its single one puts the next APPLE at 16, and that one puts
  // the high-byte word at 20. Postings 7 and 8 came on refused lines and are missing from IDX.BIN.
  EXPECT_EQ(read_file("IDX.ALP"),
            "APPLE               0         3         \r\n"
            "APPLES              12        1         \r\n"
            "APPLE               16        1         \r\n"
            "\xc1" "AB                 20        2         \r\n");
  EXPECT_EQ(read_file("IDX.BIN"), bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
                                         5, 0, 0, 0, 6, 0, 0, 0, 9, 0, 0, 0}));
}

TEST_F(index_writer_test, long_words_fill_the_field_and_stay_whole) {
  const std::string long_word = "XQX" + std::string(60, '#');
  // The first word has exactly 20 characters, so its offset 0 follows with no blank between; the
  // second has 63 and pushes the later fields right instead of being cut.
  write_index({"XQX12345678901234567 00010000\r\n", long_word + " 00010000\r\n"});
  EXPECT_EQ(read_file("IDX.ALP"), "XQX123456789012345670         1         \r\n" + long_word +
                                      "4         1         \r\n");
}

TEST_F(index_writer_test, posting_is_copied_unchanged) {
  write_index({"WORD ffffffff\r\n", "WORD 0001abcd\r\n"});
  EXPECT_EQ(read_file("IDX.BIN"), bytes({0xff, 0xff, 0xff, 0xff, 0xcd, 0xab, 0x01, 0x00}));
}

TEST_F(index_writer_test, bad_mode_changes_nothing) {
  ASSERT_EQ(output_to_index(nullptr, "IDX.ALP", "IDX.BIN", INDEX_OPEN), 1);
  ASSERT_EQ(output_to_index("APPLE 00000001\r\n", nullptr, nullptr, INDEX_LINE), 1);
  capture_console();
  // Mode 33 returns 0, distinct from the 1 of a taken line and the -1 of a refused one. The entry
  // stays open, and the later close writes it with count 1.
  EXPECT_EQ(output_to_index("APPLE 00000002\r\n", nullptr, nullptr, 33), 0);
  EXPECT_EQ(captured_console(), "\n BAD MODE int output_to_index");
  ASSERT_EQ(output_to_index(nullptr, nullptr, nullptr, INDEX_CLOSE), 1);
  EXPECT_EQ(read_file("IDX.ALP"), "APPLE               0         1         \r\n");
}

struct open_failure_case {
  const char *name;
  const char *alp, *bin;
  const char *blocked;  // made a directory so that it cannot be created
  const char *console;
};

// GoogleTest finds this by overload and prints a failing case by its name instead of its raw
// bytes.
[[maybe_unused]] void PrintTo(const open_failure_case &c, std::ostream *os) { *os << c.name; }

const open_failure_case open_failure_cases[] = {
    {"underscore_alp", "_IDX.ALP", "_IDX.BIN", nullptr, "\n BAD INDEX FILE NAME"},
    {"dot_bin", "IDX.ALP", ".BIN", nullptr, "\n BAD INDEX FILE NAME"},
    {"empty_name", "", "IDX.BIN", nullptr, "\n BAD INDEX FILE NAME"},
    {"alp_not_created", "IDX.ALP", "IDX.BIN", "IDX.ALP",
     "\nFILE ERROR 9 -- can't open alpha index file IDX.ALP"},
    {"bin_not_created", "IDX.ALP", "IDX.BIN", "IDX.BIN",
     "\nFILE ERROR 10 -- can't open binary index file IDX.BIN"},
};

class index_open_failure : public index_writer_test,
                           public ::testing::WithParamInterface<open_failure_case> {};

TEST_P(index_open_failure, ends_with_status_1) {
  const open_failure_case &c = GetParam();
  // Made in the parent process, before EXPECT_EXIT starts the child that runs the open and meets
  // the directory.
  if (c.blocked != nullptr) std::filesystem::create_directory(c.blocked);
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        output_to_index(nullptr, c.alp, c.bin, INDEX_OPEN);
      },
      ::testing::ExitedWithCode(1), ::testing::StrEq(c.console));
  if (c.blocked != nullptr) {
    // Both opens are made before either result is looked at.
    EXPECT_TRUE(file_exists("IDX.ALP"));
    EXPECT_TRUE(file_exists("IDX.BIN"));
  } else {
    // A successful open would have left a journal entry, so no journal means both names were
    // checked before either file was opened, even where only the second is bad.
    EXPECT_FALSE(file_exists(JOURNAL_NAME));
  }
}

INSTANTIATE_TEST_SUITE_P(opens, index_open_failure, ::testing::ValuesIn(open_failure_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
