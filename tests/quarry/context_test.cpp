// The preview's context lines against grep -n -C2 over the same text: hit
// lines near each other in one group, groups apart with "--" between them,
// the text's first and last lines, the rows running out, carriage returns,
// a last line without a line feed, a hit deep in a big text; context 0 and
// an unreadable text give the hit lines alone. Lines longer than the
// stretch read around a hit, and a waiting key, end the reading early.
#include "quarry/context.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

class context_rows : public ::testing::Test {
 protected:
  // Writes N lines ("line K", or "a needle K" on the lines in NEEDLES),
  // each ended by END, the last one by LAST_END.
  void write(int n, const std::vector<int> &needles, const std::string &end = "\n",
             const std::string &last_end = "\n") {
    std::ofstream out(document.path, std::ios::binary | std::ios::trunc);
    hits.clear();
    int64_t offset = 0;
    for (int k = 1; k <= n; k++) {
      bool needle = std::find(needles.begin(), needles.end(), k) != needles.end();
      std::string text = (needle ? "a needle " : "line ") + std::to_string(k);
      if (needle) hits.push_back({k, text, {{2, 6}}, offset + 2});
      text += k == n ? last_end : end;
      out << text;
      offset += static_cast<int64_t>(text.size());
    }
  }
  // grep's answer, its first MAX_LINES lines.
  std::string grep(int max_lines) {
    std::string cmd = "grep -n -C2 needle '" + document.path + "' | tr -d '\\r' | head -n " +
                      std::to_string(max_lines);
    std::string out;
    std::FILE *p = popen(cmd.c_str(), "r");
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
    return out;
  }
  // The rows as grep writes its lines.
  static std::string as_grep(const std::vector<quarry_preview_row> &rows) {
    std::string out;
    for (const quarry_preview_row &row : rows) {
      if (row.separator) {
        out += "--\n";
        continue;
      }
      out += std::to_string(row.line.number) + (row.line.marks.empty() ? "-" : ":") +
             row.line.text + "\n";
    }
    return out;
  }

  scratch_dir scratch{"context_"};
  quarry_document document = [this] {
    quarry_document d;
    d.path = scratch.path() + "/text.txt";
    d.readable = true;
    return d;
  }();
  std::vector<quarry_line> hits;
};

TEST_F(context_rows, as_grep_shows_them) {
  const struct {
    const char *name;
    int lines;
    std::vector<int> needles;
    int max_rows;
    std::string end, last_end;
  } cases[] = {
      {"one hit in the middle", 20, {10}, 11, "\n", "\n"},
      {"hits that share context", 20, {5, 8}, 11, "\n", "\n"},
      {"groups that just meet", 20, {5, 10}, 11, "\n", "\n"},
      {"groups apart", 30, {5, 11, 25}, 20, "\n", "\n"},
      {"the first and the last line", 12, {1, 12}, 11, "\n", "\n"},
      {"the rows run out", 40, {5, 15, 25, 35}, 8, "\n", "\n"},
      {"no room for a separator and a line", 40, {5, 15}, 6, "\n", "\n"},
      {"carriage returns", 20, {3, 14}, 11, "\r\n", "\r\n"},
      {"no line feed at the end", 10, {9}, 11, "\n", ""},
      {"a hit deep in a big text", 200000, {199990, 199996}, 11, "\n", "\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write(c.lines, c.needles, c.end, c.last_end);
    std::vector<quarry_preview_row> rows = quarry_context_rows(document, hits, 2, c.max_rows);
    std::string want = grep(c.max_rows);
    // grep does not stop before a separator it cannot follow with a line.
    if (!want.empty() && want.size() >= 3 && want.compare(want.size() - 3, 3, "--\n") == 0)
      want.resize(want.size() - 3);
    EXPECT_EQ(as_grep(rows), want);
    EXPECT_LE(static_cast<int>(rows.size()), c.max_rows);
  }
}

TEST_F(context_rows, the_hit_lines_alone) {
  write(20, {5, 6, 15});
  for (int context : {0, 2}) {
    if (context == 2) document.path += ".missing";
    std::vector<quarry_preview_row> rows = quarry_context_rows(document, hits, context, 3);
    ASSERT_EQ(rows.size(), 3u) << context;
    EXPECT_EQ(rows[0].line.number, 5);
    EXPECT_EQ(rows[1].line.number, 6);
    EXPECT_EQ(rows[2].line.number, 15);  // no separator between them
    EXPECT_FALSE(rows[2].separator);
  }
}

// Only a bounded stretch on each side of a hit is read: a line whose start
// lies beyond it is not shown, nor are the lines past it; a line after the
// hit that goes on past it shows its first bytes.
TEST_F(context_rows, a_bounded_stretch_around_each_hit) {
  const std::string beyond(static_cast<size_t>(QUARRY_CONTEXT_REACH) + 100, 'z');
  const std::string shown_part(QUARRY_CONTEXT_WIDTH, 'z');
  const std::string huge(10 << 20, 'z');
  const struct {
    const char *name;
    std::vector<std::string> lines;  // the hit is the word "needle" on line NEEDLE
    int needle;
    std::string want;
  } cases[] = {
      {"a long line before", {"one", beyond, "a needle", "four", "five"}, 3,
       "3:a needle\n4-four\n5-five\n"},
      {"a long line after", {"one", "two", "a needle", beyond, "five"}, 3,
       "1-one\n2-two\n3:a needle\n4-" + shown_part + "\n"},
      {"a hit line longer than the stretch", {"one", beyond + " a needle " + beyond, "three"}, 2,
       "2:a needle\n"},
      {"a 15 MB line", {huge + " a needle " + huge.substr(0, 5 << 20), "next"}, 1, "1:a needle\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream out(document.path, std::ios::binary | std::ios::trunc);
    int64_t offset = 0;
    hits.clear();
    for (size_t k = 0; k < c.lines.size(); k++) {
      if (static_cast<int>(k) + 1 == c.needle) {
        int64_t at = offset + static_cast<int64_t>(c.lines[k].find("needle"));
        hits.push_back({c.needle, "a needle", {{2, 6}}, at});
      }
      out << c.lines[k] << "\n";
      offset += static_cast<int64_t>(c.lines[k].size()) + 1;
    }
    out.close();
    EXPECT_EQ(as_grep(quarry_context_rows(document, hits, 2, 11)), c.want);
  }
}

// A key that is waiting ends the reading: no rows, to be drawn again.
TEST_F(context_rows, a_waiting_key_ends_the_reading) {
  write(20, {5, 15});
  int asked = 0;
  bool interrupted = false;
  auto stop_second = [&] { return ++asked == 2; };  // a key comes after the first hit line
  EXPECT_TRUE(quarry_context_rows(document, hits, 2, 11, stop_second, interrupted).empty());
  EXPECT_TRUE(interrupted);
  asked = 0;
  EXPECT_EQ(quarry_context_rows(document, hits, 2, 11, [&] { return ++asked > 9; }, interrupted).size(), 11u);
  EXPECT_FALSE(interrupted);
}

TEST_F(context_rows, a_ctrl_z_ends_the_text) {
  std::ofstream(document.path, std::ios::binary) << "one\na needle\nthree\x1a" "four\nfive\n";
  hits = {{2, "a needle", {{2, 6}}, 6}};
  std::vector<quarry_preview_row> rows = quarry_context_rows(document, hits, 2, 10);
  EXPECT_EQ(as_grep(rows), "1-one\n2:a needle\n3-three\n");
}

}  // namespace
