// The binary search over sorted lines: checked against std::lower_bound on
// files of 42-byte lines mixed with long ones, at every key and between
// keys, from the file start and from a later line; unfinished lines; and
// the number of blocks one search reads in a large index.
#include "finder_test_support.h"

#include "finder/block_reader.h"

#include <algorithm>
#include <random>

namespace {

using finder_test::entry;
using finder_test::layout_index;
using finder_test::scratch_test;
using finder_test::write_bytes;

// Sorted distinct words, some of them 20 characters or longer so that their
// lines are longer than 42 bytes.
std::vector<std::string> sorted_words(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> words;
  while (words.size() < count) {
    size_t length = random() % 8 == 0 ? 20 + random() % 3 : 3 + random() % 16;
    std::string w;
    for (size_t i = 0; i < length; i++) w += static_cast<char>('A' + random() % 26);
    words.push_back(w);
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

class sorted_lines : public scratch_test {
 protected:
  // Writes an index of WORDS and opens its alphabetic index.
  void make(const std::vector<std::string> &words) {
    std::vector<entry> entries;
    for (const std::string &w : words) entries.push_back({w, {1}});
    std::string alp, bin;
    layout_index(entries, alp, bin);
    write_bytes(path("x.ALP"), alp);
    std::string error;
    ASSERT_TRUE(block_open(file_, path("x.ALP"), error)) << error;
    // Line starts, for the expected answers.
    starts_.clear();
    for (size_t at = 0; at < alp.size(); at = alp.find('\n', at) + 1) starts_.push_back(at);
  }
  void TearDown() override {
    block_close(file_);
    scratch_test::TearDown();
  }

  // Offset of the first line whose word is not below KEY, from line FROM.
  int64_t search(const std::string &key, int64_t from = 0) {
    block_compare compare = [&key](std::string_view line, bool &damaged) {
      index_entry e;
      if (!index_parse_entry(line, e)) damaged = true;
      return std::string_view(e.word).compare(key);
    };
    block_bound bound;
    EXPECT_TRUE(block_lower_bound(file_, from, compare, bound)) << key;
    // The line before must be the one that ends where the bound is.
    if (bound.before >= 0) {
      block_line line;
      EXPECT_TRUE(block_line_at(file_, bound.before, line));
      EXPECT_EQ(line.next, bound.at) << key;
    }
    return bound.at;
  }

  block_file file_;
  std::vector<int64_t> starts_;
};

TEST_F(sorted_lines, agrees_with_lower_bound_for_every_key) {
  for (size_t count : {1u, 2u, 3u, 7u, 100u, 1000u}) {
    std::vector<std::string> words = sorted_words(count, static_cast<unsigned>(count));
    make(words);
    std::vector<std::string> keys = words;
    for (const std::string &w : words) {
      keys.push_back(w + "A");  // between this word and the next
      keys.push_back(w.substr(0, w.size() - 1));
    }
    keys.push_back("");
    keys.push_back("ZZZZZZZZZZZZZZZZZZZZZZZZ");
    for (const std::string &key : keys) {
      size_t expected = std::lower_bound(words.begin(), words.end(), key) - words.begin();
      int64_t want = expected < words.size() ? starts_[expected] : file_.size;
      ASSERT_EQ(search(key), want) << count << " words, key " << key;
    }
    // From a later line, only the lines from there on count.
    size_t middle = words.size() / 2;
    EXPECT_EQ(search("", starts_[middle]), starts_[middle]);
    block_close(file_);
  }
}

TEST_F(sorted_lines, resync_lands_on_line_starts) {
  make({"ALPHA", "BETA", "XQXABCDEFGHIJKLMNOPQRS"});
  // Lines: 0..41, 42..83, 84..127 (the long entry has 44 bytes).
  EXPECT_EQ(block_resync(file_, 0), 0);
  EXPECT_EQ(block_resync(file_, 1), 42);
  EXPECT_EQ(block_resync(file_, 42), 42);
  EXPECT_EQ(block_resync(file_, 43), 84);
  EXPECT_EQ(block_resync(file_, 127), 128);
  EXPECT_EQ(block_resync(file_, 128), 128);
  // And back: the start of the line before a line start.
  EXPECT_EQ(block_line_before(file_, 0), -1);
  EXPECT_EQ(block_line_before(file_, 42), 0);
  EXPECT_EQ(block_line_before(file_, 84), 42);
  EXPECT_EQ(block_line_before(file_, 128), 84);
}

TEST_F(sorted_lines, no_line_end_within_the_limit_is_no_line_start) {
  // A line of 3000 bytes between two short ones: neither way does a line
  // start come within 1024 bytes of its middle, so both fail there.
  write_bytes(path("x.tbl"), "A\n" + std::string(3000, '\0') + "\nB\n");
  std::string error;
  ASSERT_TRUE(block_open(file_, path("x.tbl"), error)) << error;
  EXPECT_EQ(block_resync(file_, 1500, 1024), -1);
  EXPECT_EQ(block_resync(file_, 1500, 4096), 3003);
  EXPECT_EQ(block_line_before(file_, 3003, 1024), -1);
  EXPECT_EQ(block_line_before(file_, 3003, 4096), 2);
}

TEST_F(sorted_lines, lines_out_of_order_fail_the_search) {
  // B and F swapped: without the order check the searches for them end
  // beside the place each should have, as if the word were not there.
  make({"A", "F", "C", "D", "E", "B", "G"});
  block_order order = [](std::string_view a, std::string_view b, bool &) {
    return a.substr(0, 1).compare(b.substr(0, 1));
  };
  for (const std::string key : {"B", "F"}) {
    block_compare compare = [key](std::string_view line, bool &) {
      return line.substr(0, 1).compare(key);
    };
    block_bound bound;
    ASSERT_TRUE(block_lower_bound(file_, 0, compare, bound)) << key;
    block_line line;
    ASSERT_TRUE(block_line_at(file_, bound.at, line));
    EXPECT_NE(line.text.substr(0, 1), key);
    EXPECT_FALSE(block_lower_bound(file_, 0, compare, bound, BLOCK_LINE_MAX, order)) << key;
  }
  // The lines in order are searched as before.
  block_close(file_);
  make({"A", "B", "C", "D", "E", "F", "G"});
  for (const std::string key : {"A", "B", "F", "G", "H"}) {
    block_compare compare = [key](std::string_view line, bool &) {
      return line.substr(0, 1).compare(key);
    };
    block_bound bound;
    EXPECT_TRUE(block_lower_bound(file_, 0, compare, bound, BLOCK_LINE_MAX, order)) << key;
  }
}

TEST_F(sorted_lines, unfinished_last_line_fails) {
  write_bytes(path("x.ALP"), "ALPHA               0         1         \r\nBETA      ");
  std::string error;
  ASSERT_TRUE(block_open(file_, path("x.ALP"), error));
  block_compare compare = [](std::string_view line, bool &) {
    return std::string_view(line).compare("ZZZ");
  };
  block_bound bound;
  EXPECT_FALSE(block_lower_bound(file_, 0, compare, bound));
  block_line line;
  EXPECT_FALSE(block_line_at(file_, 42, line));
}

TEST_F(sorted_lines, line_without_end_within_limit_fails) {
  write_bytes(path("x.ALP"), std::string(BLOCK_LINE_MAX + 10, 'A') + "\r\n");
  std::string error;
  ASSERT_TRUE(block_open(file_, path("x.ALP"), error));
  block_line line;
  EXPECT_FALSE(block_line_at(file_, 0, line));
}

// A look-up reads a few blocks, not the file: 100,000 entries make a file
// of about 1,000 blocks; a search touches about two per halving.
TEST_F(sorted_lines, search_reads_few_blocks) {
  std::vector<std::string> words;
  char word[16];
  for (int i = 0; i < 100000; i++) {
    std::snprintf(word, sizeof word, "W%06d", i);
    words.push_back(word);
  }
  make(words);
  int64_t blocks_in_file = file_.size / BLOCK_SIZE + 1;
  for (const char *key : {"W000000", "W031337", "W099999", "W100000"}) {
    file_.blocks_read = 0;
    block_forget(file_);
    search(key);
    EXPECT_LT(file_.blocks_read, 40) << key << " of " << blocks_in_file << " blocks";
  }
}

}  // namespace
