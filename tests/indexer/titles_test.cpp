// Title records: their bytes, the '*' filling, the text stream left in place,
// "wb" for a build's first record and "ab" afterwards, and the records a
// build of several files writes.
#include "scan_test_support.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>

namespace {

using scan_test::work_dir_test;
using ::testing::HasSubstr;

// The NUL inside the tail is why the length is given; with the 94 text bytes it makes a record of
// 100.
const std::string record_tail("\n\n\n*\0\n", 6);

std::string record(const std::string &text94) { return text94 + record_tail; }

// The record of a title whose text ends after TEXT.
std::string padded_record(const std::string &text) {
  // TEXT may have up to INDEX_TITLE_TEXT bytes; with more, the unsigned difference would wrap and
  // the string constructor would throw.
  return record(text + std::string(INDEX_TITLE_TEXT - text.size(), '*'));
}

using titles_test = work_dir_test;

TEST_F(titles_test, sentence_record_bytes) {
  write_file("cat.txt", "The cat sat.\r\n");
  FILE *text = std::fopen("cat.txt", "rb");
  ASSERT_NE(text, nullptr);
  doctitle_out(text, 3, "IDX");
  std::fclose(text);
  // From byte 3, the blank after "The", 11 bytes are left, so 83 stars bring the text part to 94.
  std::string expected = " cat sat.\r\n" + std::string(83, '*') + record_tail;
  ASSERT_EQ(expected.size(), static_cast<size_t>(INDEX_TITLE_RECORD));
  EXPECT_EQ(read_file("IDX.TIB"), expected);
  std::string journal = read_file(JOURNAL_NAME);
  // The count is 1 because the text was opened with fopen, outside the journal; the mode is wb for
  // the build's first record.
  EXPECT_THAT(journal, HasSubstr("  IDX.TIB  wb  doctitle_out  IDX.TIB   files open=1"));
  EXPECT_THAT(journal, HasSubstr(" doctitle_out  files open =0"));
}

struct position_case {
  const char *name;
  int32_t position;
  size_t text_bytes;  // bytes of the text in the record before the '*' filling
};

[[maybe_unused]] void PrintTo(const position_case &c, std::ostream *os) { *os << c.name; }

constexpr int32_t LONG_TEXT_SIZE = 1000;

// text_bytes is the smaller of 94 and what is left after the position: with 94 left there is no
// filling, with 50 left come 44 stars, and at or beyond the end the record is all stars before its
// tail.
const position_case position_cases[] = {
    {"at_start", 0, 94},
    {"two_hundred_before_end", LONG_TEXT_SIZE - 200, 94},
    {"exactly_94_left", LONG_TEXT_SIZE - 94, 94},
    {"fewer_than_94_left", LONG_TEXT_SIZE - 50, 50},
    {"at_end", LONG_TEXT_SIZE, 0},
    {"beyond_end", LONG_TEXT_SIZE + 500, 0},
};

class title_positions : public work_dir_test, public ::testing::WithParamInterface<position_case> {
};

TEST_P(title_positions, copies_text_then_fills) {
  const position_case &c = GetParam();
  std::string long_text;
  for (int i = 0; i < LONG_TEXT_SIZE; ++i) long_text.push_back(static_cast<char>('A' + i % 26));
  write_file("long.txt", long_text);
  FILE *text = std::fopen("long.txt", "rb");
  ASSERT_NE(text, nullptr);
  doctitle_out(text, c.position, "IDX");
  std::fclose(text);
  // The position is held to the text's length because substr throws beyond it; 1500 becomes 1000
  // and yields an empty string.
  std::string copied = long_text.substr(std::min<size_t>(c.position, long_text.size()), c.text_bytes);
  EXPECT_EQ(read_file("IDX.TIB"),
            record(copied + std::string(INDEX_TITLE_TEXT - c.text_bytes, '*')));
}

INSTANTIATE_TEST_SUITE_P(titles, title_positions, ::testing::ValuesIn(position_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(titles_test, text_stream_and_block_reader_undisturbed) {
  std::string bytes;
  // Three read blocks, so that after the title is copied the reader still has to fetch later
  // blocks from the stream; had the stream's place been moved, the bytes compared below would not
  // match.
  for (int i = 0; i < 3 * READ_BLOCK_SIZE; ++i) bytes.push_back(static_cast<char>('a' + i % 23));
  write_file("text.txt", bytes);
  FILE *text = std::fopen("text.txt", "rb");
  ASSERT_NE(text, nullptr);
  scanner_start_file();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(read_text_byte(text), (unsigned char)bytes[i]);
  long before = std::ftell(text);
  doctitle_out(text, 5000, "IDX");
  EXPECT_EQ(std::ftell(text), before);
  for (size_t i = 100; i < bytes.size(); ++i)
    ASSERT_EQ(read_text_byte(text), (unsigned char)bytes[i]) << "byte " << i;
  EXPECT_EQ(read_text_byte(text), TEXT_END);
  std::fclose(text);
  EXPECT_EQ(read_file("IDX.TIB"), record(bytes.substr(5000, INDEX_TITLE_TEXT)));
}

TEST_F(titles_test, later_records_appended_next_build_replaces) {
  write_file("text.txt", "first second third\r\n");
  FILE *text = std::fopen("text.txt", "rb");
  ASSERT_NE(text, nullptr);
  doctitle_out(text, 0, "IDX");
  doctitle_out(text, 6, "IDX");
  EXPECT_EQ(read_file("IDX.TIB"),
            padded_record("first second third\r\n") + padded_record("second third\r\n"));

  // Makes the next record open the file with wb again, so the two records above are replaced;
  // without it this one would be appended as the third.
  titles_reset();  // a new build
  doctitle_out(text, 13, "IDX");
  std::fclose(text);
  EXPECT_EQ(read_file("IDX.TIB"), padded_record("third\r\n"));
}

TEST_F(titles_test, whole_index_name_names_file) {
  write_file("text.txt", "words\r\n");
  FILE *text = std::fopen("text.txt", "rb");
  ASSERT_NE(text, nullptr);
  const std::string name(60, 'n');
  // 60 characters and .TIB make 64; a shortened name would put the record in a file this test
  // doesn't read.
  doctitle_out(text, 0, name.c_str());
  std::fclose(text);
  EXPECT_EQ(read_file(name + ".TIB").size(), static_cast<size_t>(INDEX_TITLE_RECORD));
}

TEST_F(titles_test, file_that_cannot_be_created_ends_build) {
  write_file("text.txt", "words\r\n");
  FILE *text = std::fopen("text.txt", "rb");
  ASSERT_NE(text, nullptr);
  EXPECT_EXIT(
      {
        scan_test::console_to_stderr();
        doctitle_out(text, 0, "no_such_dir/IDX");
      },
      ::testing::ExitedWithCode(1), HasSubstr("no_such_dir/IDX.TIB"));
  // Closes the parent's own stream; the exit took place in the child process.
  std::fclose(text);
}

TEST_F(titles_test, short_write_reported_and_build_goes_on) {
  write_file("text.txt", "words\r\n");
  FILE *text = std::fopen("text.txt", "rb");
  ASSERT_NE(text, nullptr);
  // The limit is 150 bytes: the first record of 100 fits, the second gets 50 through and is
  // reported. Exit status 0 and the text after the complaint show that doctitle_out returned with
  // the stream still at 0. Status 3 or 4 would mean that the setup in the child failed.
  EXPECT_EXIT(
      {
        // One and a half records fit under the file-size limit; standard
        // input is no terminal, so the key wait returns at once.
        if (std::freopen("/dev/null", "rb", stdin) == nullptr) std::exit(3);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = INDEX_TITLE_RECORD * 3 / 2;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(4);
        scan_test::console_to_stderr();
        doctitle_out(text, 2, "IDX");
        std::printf("\nfirst record written");
        doctitle_out(text, 2, "IDX");
        std::printf("\nwent on at %ld", std::ftell(text));
        std::fflush(stdout);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::AllOf(HasSubstr("\nfirst record written\nlow count of chars_written\n\ntext_input="),
                       HasSubstr("\nwent on at 0")));
  std::fclose(text);
}

// Five listed files without separators, the third without an accepted word:
// documents 1 to 5, records for 1, 2, 4 and 5.
TEST_F(titles_test, file_without_accepted_word_writes_no_record) {
  const char *texts[] = {"alpha one\r\n", "bravo two\r\n", "x y\r\n", "delta four\r\n",
                         "echo five\r\n"};
  set_marker("XXXXXXX");
  FILE *run_list = std::fopen("log.000", "wb");
  ASSERT_NE(run_list, nullptr);
  for (int i = 0; i < 5; ++i) {
    std::string name = "file" + std::to_string(i + 1) + ".txt";
    write_file(name, texts[i]);
    // The number is taken before the file's words are read, so "x y" uses up document 3 without a
    // title.
    advance_document_number();
    hackfile(name.c_str(), 0, "AAA", run_list, "DEFAULT_DIR", "IDX");
  }
  std::fclose(run_list);
  EXPECT_EQ(g_build.document_number, 5);
  // The third record belongs to document 4, so a record's place in the file doesn't give its
  // document number. The texts start at the blank after the first word, which is byte 5 after
  // "alpha".
  EXPECT_EQ(read_file("IDX.TIB"), padded_record(" one\r\n") + padded_record(" two\r\n") +
                                      padded_record(" four\r\n") + padded_record(" five\r\n"));
}

}  // namespace
