// Split keys of a final merge on several workers: the ranges of the keys
// in each run cover its word lines without gap or overlap, every line of a
// range lies between its part's keys, and no word has lines in two parts;
// the last line and the extent of odd runs.
#include "indexer/key_split.h"

#include "tests/support/scratch_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace {

class key_split_test : public ::testing::Test {
 protected:
  ~key_split_test() override {
    for (int fd : fds_) close(fd);
  }

  // A run file holding LIST_LINE and then LINES; its extent.
  run_extent make_run(const std::string &list_line, const std::vector<std::string> &lines) {
    std::string name = dir_.path() + "/run" + std::to_string(fds_.size());
    std::string bytes = list_line;
    for (const auto &line : lines) bytes += line;
    std::ofstream(name, std::ios::binary) << bytes;
    int fd = open(name.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    run_extent extent;
    EXPECT_TRUE(run_extent_of(fd, extent));
    return extent;
  }

  // The lines of bytes [BEGIN, END) of EXTENT's file.
  static std::vector<std::string> lines_of(const run_extent &extent, uint64_t begin, uint64_t end) {
    std::string bytes(end - begin, '\0');
    EXPECT_EQ(pread(extent.fd, bytes.data(), bytes.size(), static_cast<off_t>(begin)),
              static_cast<ssize_t>(bytes.size()));
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
      size_t lf = bytes.find('\n', at);
      size_t stop = lf == std::string::npos ? bytes.size() : lf + 1;
      lines.push_back(bytes.substr(at, stop - at));
      at = stop;
    }
    return lines;
  }

  scratch_dir dir_{"key_split_"};
  std::vector<int> fds_;
};

// The word of a word line as the index writer reads it (up to white space).
std::string word_of(const std::string &line) {
  return line.substr(0, line.find_first_of(" \t\r\n"));
}

TEST_F(key_split_test, parts_cover_every_run_and_keep_each_word_whole) {
  // Runs of words drawn from a few hundred, some of them long, some with
  // high bytes, one word with thousands of lines; one run empty, one whose
  // last line has no LF.
  std::mt19937 random(17);
  std::vector<std::string> words;
  for (int i = 0; i < 300; ++i) {
    std::string word;
    int length = 3 + static_cast<int>(random() % (i % 10 == 0 ? 25 : 8));
    for (int c = 0; c < length; ++c) word += static_cast<char>('A' + random() % 26);
    if (i % 17 == 0) word += "\xc3\x89";
    words.push_back(word);
  }
  std::vector<run_extent> extents;
  for (int r = 0; r < 6; ++r) {
    std::vector<std::string> lines;
    int count = r == 2 ? 0 : 500 + static_cast<int>(random() % 3000);
    for (int i = 0; i < count; ++i) {
      const std::string &word = i % 3 == 0 ? words[7] : words[random() % words.size()];
      char posting[16];
      std::snprintf(posting, sizeof posting, " %08x\r\n", static_cast<unsigned>(random()));
      lines.push_back(word + posting);
    }
    std::sort(lines.begin(), lines.end());
    if (r == 4 && !lines.empty()) lines.back().resize(lines.back().size() - 2);
    extents.push_back(make_run("* 000 000 000 000 000010 700 0000000" + std::to_string(r) + ".BBB\r\n", lines));
  }
  for (int parts : {1, 2, 3, 8, 24, 200}) {
    std::vector<std::string> keys;
    ASSERT_TRUE(choose_split_keys(extents, parts, keys));
    EXPECT_LE(keys.size(), static_cast<size_t>(parts - 1));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    if (parts >= 8) {
      EXPECT_GE(keys.size(), static_cast<size_t>(parts / 2)) << parts;
    }
    std::map<std::string, size_t> part_of_word;
    for (const run_extent &extent : extents) {
      uint64_t begin = extent.begin;
      size_t lines_seen = 0;
      for (size_t p = 0; p <= keys.size(); ++p) {
        uint64_t end = extent.end;
        if (p < keys.size()) {
          ASSERT_TRUE(run_extent_lower_bound(extent, keys[p], end));
        }
        ASSERT_LE(begin, end);
        for (const std::string &line : lines_of(extent, begin, end)) {
          if (p > 0) {
            EXPECT_GE(line, keys[p - 1]);
          }
          if (p < keys.size()) {
            EXPECT_LT(line, keys[p]);
          }
          auto [at, fresh] = part_of_word.emplace(word_of(line), p);
          EXPECT_EQ(at->second, p) << word_of(line) << " in two parts";
          ++lines_seen;
        }
        begin = end;
      }
      EXPECT_EQ(begin, extent.end);
      EXPECT_EQ(lines_seen, lines_of(extent, extent.begin, extent.end).size());
    }
  }
}

TEST_F(key_split_test, odd_runs) {
  // No word lines, no LF at all, a last line without LF, one line.
  struct odd_case {
    std::string bytes_after_list_line;
    std::string last_line;
  };
  const odd_case cases[] = {
      {"", ""},
      {"CAT 00010001\r\nDOG 00010002", "DOG 00010002"},
      {"CAT 00010001\r\n", "CAT 00010001\r\n"},
      {std::string(600, 'A') + " 00010001\r\n" + std::string(700, 'M') + " 00010002\r\n",
       std::string(700, 'M') + " 00010002\r\n"},
  };
  for (const odd_case &c : cases) {
    run_extent extent = make_run("* 000 000 000 000 000001 67 00000000.AAA\r\n", {c.bytes_after_list_line});
    EXPECT_EQ(extent.end - extent.begin, c.bytes_after_list_line.size());
    std::string last;
    ASSERT_TRUE(run_extent_last_line(extent, last));
    EXPECT_EQ(last, c.last_line);
    uint64_t at = 0;
    ASSERT_TRUE(run_extent_lower_bound(extent, "DOG ", at));
    uint64_t expected = extent.begin;
    for (const std::string &line : lines_of(extent, extent.begin, extent.end)) {
      if (line >= "DOG ") break;
      expected += line.size();
    }
    EXPECT_EQ(at, expected);
  }
  run_extent no_lf = make_run("* 000 000 000 000 000001 67 00000000.AAA", {});
  EXPECT_EQ(no_lf.begin, no_lf.end);
  EXPECT_EQ(split_key_of_line("APPLE 00010003\r\n"), "APPLE ");
  EXPECT_EQ(split_key_of_line("NOPOSTING\r\n"), "NOPOSTING\r\n");
}

}  // namespace
