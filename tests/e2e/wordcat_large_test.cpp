// A build over more than a hundred runs: two intermediate merge passes and
// the final pass, every run deleted, and an index that agrees with the words
// counted here from the generated texts.
#include "wordcat_support.h"

#include <gmock/gmock.h>

#include <random>

namespace {

using ::testing::HasSubstr;
using wordcat_e2e::index_of;
using wordcat_e2e::line_count;
using wordcat_e2e::wordcat_test;

constexpr int FILES = 8;
constexpr int WORDS_PER_FILE = 100000;  // about 850 KB a file: positions stay exact
constexpr int WORDS_PER_LINE = 10;
constexpr int VOCABULARY = 3000;
constexpr int RUN_LINES = 7500;

TEST_F(wordcat_test, build_over_more_than_a_hundred_runs) {
  std::mt19937 random(7500);
  std::vector<std::string> vocabulary;
  while (vocabulary.size() < VOCABULARY) {
    std::string word(3 + random() % 8, 'a');
    for (char &c : word) c = static_cast<char>('a' + random() % 26);
    if (word != "xxxxxxx" && word != "docstrt") vocabulary.push_back(word);
  }

  // The word lines the build must index, worked out from the texts: a word's
  // position is the offset of the byte before it (0 at the start of a file).
  std::vector<std::string> expected;
  expected.push_back("XQXXXXXXXX 00010000");
  std::string list;
  int runs = 0;
  double checksum = 'X';
  char line[48];
  for (int f = 0; f < FILES; ++f) {
    unsigned document = static_cast<unsigned>(f + 1);
    std::string text;
    for (int i = 0; i < WORDS_PER_FILE; ++i) {
      const std::string &word = vocabulary[random() % VOCABULARY];
      size_t start = text.size();
      unsigned posting = (document << 16) + (start == 0 ? 0u : static_cast<unsigned>(start - 1) / 16);
      std::string upper = word;
      for (char &c : upper) c = static_cast<char>(c - 'a' + 'A');
      std::snprintf(line, sizeof line, "%s %08x", upper.c_str(), posting);
      expected.push_back(line);
      checksum += upper[0];
      if (i == 0) {
        std::snprintf(line, sizeof line, "DSS%05u %08x", document, posting);
        expected.push_back(line);
        checksum += 'D';
      }
      text += word;
      text += (i + 1) % WORDS_PER_LINE == 0 ? "\r\n" : " ";
    }
    text += "\r\n";
    ASSERT_LT(text.size(), 1048576u);
    std::string name = "text" + std::to_string(f) + ".txt";
    write_file(name, text);
    list += name + "\r\n";
    int lines = WORDS_PER_FILE + 1 + (f == 0 ? 1 : 0);
    runs += lines / RUN_LINES + 1;
  }
  write_file("list", list);
  std::sort(expected.begin(), expected.end());
  ASSERT_GT(runs, 100);

  wordcat_e2e::run_result r = run({"list", "XXXXXXX", "BIG"});
  ASSERT_EQ(r.status, 0) << r.console.substr(r.console.size() > 400 ? r.console.size() - 400 : 0);

  // Runs: the indexing pass, then n / 10 + 1 per intermediate pass.
  size_t pass1 = static_cast<size_t>(runs / 10 + 1), pass2 = pass1 / 10 + 1;
  EXPECT_EQ(line_count(read_file("log.000")), static_cast<size_t>(runs));
  EXPECT_EQ(line_count(read_file("log.001")), pass1);
  EXPECT_EQ(line_count(read_file("log.002")), pass2);
  EXPECT_FALSE(file_exists("log.003"));
  char merge_line[96];
  std::snprintf(merge_line, sizeof merge_line, "* 000 000 000 000 %06zu %.15g 00000000.(null)\r\n",
                expected.size(), checksum);
  EXPECT_EQ(read_file("BIG.LGF"), merge_line);
  for (const char *ext : {"AAA", "BBB", "CCC", "DDD"}) EXPECT_TRUE(files_with_extension(ext).empty()) << ext;

  size_t merges = 0;
  for (size_t at = r.console.find("\r\nMERGE"); at != std::string::npos; at = r.console.find("\r\nMERGE", at + 1))
    ++merges;
  EXPECT_EQ(merges, pass1 + pass2 + 1);
  EXPECT_THAT(r.console, HasSubstr("\n8 documents encountered"));
  EXPECT_THAT(read_file("indxfile.log"), ::testing::EndsWith(" out_log_file  files open =0"));

  auto [alp, bin] = index_of(expected);
  std::string actual_alp = read_file("BIG.ALP");
  EXPECT_EQ(actual_alp.size(), alp.size());
  EXPECT_TRUE(actual_alp == alp);
  std::string actual_bin = read_file("BIG.BIN");
  EXPECT_EQ(actual_bin.size(), 4 * expected.size());
  EXPECT_TRUE(actual_bin == bin);
}

}  // namespace
