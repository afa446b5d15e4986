// Reading in large blocks: a regular file read through the scanner's
// read-ahead gives the same words, positions and block offsets as the same
// bytes read block by block; title records whose text runs past the end of
// the read-ahead; run-file lines across blocks, longer than a block, with a
// zero byte, and a last line without LF.
#include "scan_test_support.h"

#include "indexer/line_reader.h"

#include <gmock/gmock.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using scan_test::work_dir_test;

constexpr size_t READ_AHEAD_BYTES = 64 * 1024;  // what the scanner takes at a time

// Text of about SIZE bytes in which words, separators, line-end hyphens,
// dots and bytes that drop a word fall on every kind of boundary.
std::string mixed_text(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const char *pieces[] = {" ", " ", "\r\n", "-\r\n  ", ". ", "###", " ### ", "\x1a", "\xff", ", "};
  std::string text;
  while (text.size() < size) {
    if (random() % 3 != 0) {
      int length = 1 + static_cast<int>(random() % 24);
      for (int i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + random() % 26));
    } else {
      text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    }
  }
  return text;
}

// Every word of STREAM with its position, the current position after it and
// the stream position block-by-block reading would show.
using scan_step = std::tuple<std::string, int32_t, int32_t, long>;

std::vector<scan_step> scan_all(FILE *stream) {
  scanner_start_file();
  std::vector<scan_step> steps;
  char word[WORD_BUFFER_SIZE];
  int32_t position = 0;
  while (next_word(stream, word, &position) == 1)
    steps.emplace_back(word, position, scanner_position(), scanner_stream_position(stream));
  steps.emplace_back("(end)", 0, scanner_position(), scanner_stream_position(stream));
  return steps;
}

using read_ahead_test = work_dir_test;

TEST_F(read_ahead_test, same_words_positions_and_offsets_as_block_reading) {
  set_marker("###");
  for (unsigned seed : {1u, 2u, 3u}) {
    std::string text = mixed_text(3 * READ_AHEAD_BYTES + 777 * seed, seed);
    write_file("text.txt", text);
    FILE *file = std::fopen("text.txt", "rb");  // a regular file: read ahead
    ASSERT_NE(file, nullptr);
    std::vector<scan_step> ahead = scan_all(file);
    std::fclose(file);

    FILE *memory = fmemopen(text.data(), text.size(), "rb");  // no file: block by block
    ASSERT_NE(memory, nullptr);
    std::vector<scan_step> blocks = scan_all(memory);
    std::fclose(memory);

    EXPECT_GT(ahead.size(), 1000u);
    EXPECT_EQ(ahead, blocks) << "seed " << seed;
    EXPECT_EQ(std::get<3>(ahead.back()), static_cast<long>(text.size()));
  }
}

std::string title_record(const std::string &text, size_t position) {
  std::string record = position < text.size() ? text.substr(position, INDEX_TITLE_TEXT) : "";
  record.resize(INDEX_TITLE_TEXT, '*');
  return record + std::string("\n\n\n*\0\n", 6);
}

TEST_F(read_ahead_test, titles_past_the_end_of_the_read_ahead_and_of_the_text) {
  // Separators whose titles (taken at the marker's last byte) begin 40 bytes
  // before the end of the first read-ahead, just after it, and 30 bytes
  // before the end of the text.
  std::string text = "start ";
  std::vector<size_t> titles = {5};  // the blank that ends the first word
  for (size_t end : {READ_AHEAD_BYTES - 40, READ_AHEAD_BYTES + 1, 2 * READ_AHEAD_BYTES + 500}) {
    while (text.size() < end - 3) text += (text.size() % 7 == 0) ? ' ' : 'w';
    text.resize(end - 3, ' ');
    text += " ###";
    titles.push_back(text.size() - 1);
  }
  text += std::string(29, 'z') + " ";
  set_marker("###");
  write_file("text.txt", text);
  FILE *run_list = std::fopen("log.000", "wb");
  ASSERT_NE(run_list, nullptr);
  advance_document_number();
  ::testing::internal::CaptureStdout();
  hackfile("text.txt", 0, "AAA", run_list, "DEFAULT_DIR", "IDX");
  ::testing::internal::GetCapturedStdout();
  std::fclose(run_list);

  std::string expected;
  for (size_t position : titles) expected += title_record(text, position);
  EXPECT_EQ(read_file("IDX.TIB"), expected);
  EXPECT_EQ(g_build.document_number, 4);
}

TEST_F(read_ahead_test, run_lines_across_blocks_long_lines_and_zero_bytes) {
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) lines.push_back("WORD" + std::to_string(i) + " 0001abcd\r\n");
  // the line end at every place a short line's search looks, and past it
  for (size_t length = 1; length <= 40; ++length)
    lines.push_back(std::string(length - 1, static_cast<char>('a' + length % 26)) + "\n");
  lines.push_back(std::string(3 * LINE_BLOCK_SIZE / 2, 'L') + "\n");  // longer than a block
  lines.push_back(std::string("ZERO\0BYTE 00010000\r\n", 20));
  for (int i = 0; i < 3000; ++i) lines.push_back("AFTER" + std::to_string(i) + "\n");
  lines.push_back("LAST WITHOUT LINE END");
  std::string bytes;
  for (const auto &line : lines) bytes += line;
  write_file("run.txt", bytes);
  write_file("empty.txt", "");

  block_line_reader reader;
  std::string_view line;
  for (int round = 0; round < 2; ++round) {  // a second start reuses the buffer
    FILE *run = std::fopen("run.txt", "rb");
    ASSERT_NE(run, nullptr);
    reader.start(run);
    std::vector<std::string> got;
    while (reader.read(line)) got.emplace_back(line);
    EXPECT_FALSE(reader.read(line));  // the end stays the end
    std::fclose(run);
    EXPECT_EQ(got, lines);
  }
  FILE *empty = std::fopen("empty.txt", "rb");
  ASSERT_NE(empty, nullptr);
  reader.start(empty);
  EXPECT_FALSE(reader.read(line));
  std::fclose(empty);
}

}  // namespace
