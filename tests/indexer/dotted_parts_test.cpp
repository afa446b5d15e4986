// The dotted-parts file written from an alphabetic index on one worker and
// on several: byte for byte the lines of every dotted entry's parts, sorted
// as whole lines, whatever the ranges the index and the parts are cut into
// (an index of several MB, so that it is read in several ranges; parts that
// are prefixes of others, a part twice in one entry, short parts, the
// separator entry, entries too long to have parts, a last line without its
// line end), and whatever the bytes held at a time (a small budget makes
// many groups, and a part that tens of thousands of entries share makes
// buckets that go into the entries' bytes); an index without dotted
// entries gives an empty file.
#include "indexer/dotted_parts.h"

#include "format/dotted_parts.h"
#include "indexer/jobs.h"
#include "tests/indexer/build_test_support.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace {

using build_test::work_dir;

class dotted_parts_test : public work_dir {
 protected:
  void TearDown() override {
    set_build_jobs(1);
    work_dir::TearDown();
  }

  // The file as the parts of each line's entry, every line sorted as bytes.
  static std::string expected_from(const std::string &alp, const std::string &separator) {
    std::vector<std::string> lines;
    std::istringstream in(alp);
    std::string line;
    while (std::getline(in, line)) {
      std::string entry = line.substr(0, line.find_first_of(" \r"));
      if (entry == separator) continue;
      for (const std::string &part : dotted_parts_of(entry)) lines.push_back(dotted_line(part, entry));
    }
    std::sort(lines.begin(), lines.end());
    std::string bytes;
    for (const std::string &l : lines) bytes += l;
    return bytes;
  }
};

// Words of letters and digits of 1 to 7 characters, joined by dots.
std::string random_entry(std::mt19937 &random) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::string entry;
  int pieces = 1 + static_cast<int>(random() % 4);
  for (int p = 0; p < pieces; ++p) {
    if (p > 0) entry += '.';
    int size = 1 + static_cast<int>(random() % 7);
    for (int c = 0; c < size; ++c) entry += letters[random() % (sizeof letters - 1)];
  }
  return entry;
}

TEST_F(dotted_parts_test, same_bytes_as_sorted_lines_on_one_worker_and_on_several) {
  set_marker("##");
  std::mt19937 random(28);
  std::vector<std::string> entries = {"ABC.ABC.ABCD", "ABC.AB",   "A.B.C",  "WWW.A.COM",
                                      "LONGPIECE0123.45678X", "XQX##", "PLAIN", "ABC",
                                      "3.14", "U.S.A", "AB.ABC", "ABCD.ABC"};
  for (int i = 0; i < 160000; ++i) entries.push_back(random_entry(random));
  for (int i = 0; i < 30000; ++i) entries.push_back("HOST" + std::to_string(i) + ".ORG");
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  std::string alp;
  for (size_t i = 0; i < entries.size(); ++i)
    alp += entries[i] + " " + std::to_string(8 * i) + " 1" + (i + 1 < entries.size() ? "\r\n" : "");
  ASSERT_GT(alp.size(), 2u << 20);
  write_file("IDX.ALP", alp);
  const std::string expected = expected_from(alp, "XQX##");
  ASSERT_GT(expected.size(), 0u);
  struct {
    int jobs;
    size_t held;
    size_t fewest_groups;
    size_t least_depth;  // of the deepest bucket
  } cases[] = {
      {1, DOTTED_PARTS_HELD, 1, 1},  {3, DOTTED_PARTS_HELD, 1, 1},  {8, DOTTED_PARTS_HELD, 1, 1},
      {1, 256 << 10, 16, DOTTED_FIELD_WIDTH + 1}, {3, 256 << 10, 16, DOTTED_FIELD_WIDTH + 1},
      {8, 256 << 10, 16, DOTTED_FIELD_WIDTH + 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.jobs << " workers, " << c.held << " bytes held");
    set_build_jobs(c.jobs);
    write_file("IDX.DOT", "left from before");
    dotted_parts_shape shape;
    write_dotted_parts("IDX", c.held, &shape);
    EXPECT_TRUE(read_file("IDX.DOT") == expected);
    EXPECT_GE(shape.groups, c.fewest_groups);
    EXPECT_GE(shape.deepest, c.least_depth);
  }
}

TEST_F(dotted_parts_test, an_index_without_dotted_entries_gives_an_empty_file) {
  set_marker("##");
  for (const char *alp : {"", "PLAIN 0 1\r\nWORDS 8 2\r\n", "XQX## 0 1\r\n"}) {
    SCOPED_TRACE(alp);
    write_file("IDX.ALP", alp);
    write_file("IDX.DOT", "left from before");
    set_build_jobs(4);
    write_dotted_parts("IDX");
    EXPECT_EQ(read_file("IDX.DOT"), "");
  }
}

}  // namespace
