// Hits placed in their texts by wordcat's own scanner: the word position
// rules that a byte-by-byte match misses (the word after a hyphen taken at
// its own first byte, a give-back refused at wordcat's read-block start, a
// failed marker check moving the next word's position), a word twice in one
// unit, held hits past 1 MiB by their rank, and a text that no longer holds
// the word where the index says. Also how texts are opened.
#include "finder/text_hits.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// An unplaced hit.
constexpr int64_t NOWHERE = -1;

struct place_case {
  const char *name;
  std::string text;
  const char *marker;
  uint32_t position;   // the hit's position as the index holds it
  uint32_t held_rank;  // for INDEX_POSITION_HELD
  const char *word;    // the entry
  int64_t start;       // where the scanner has the word begin, or NOWHERE
};

[[maybe_unused]] void PrintTo(const place_case &c, std::ostream *os) { *os << c.name; }

// PAD bytes of filler words ending in a blank, so that what follows starts at
// offset PAD.
std::string pad(size_t bytes) {
  std::string text;
  while (text.size() + 6 <= bytes) text += "abcde ";
  text.append(bytes - text.size(), ' ');
  return text;
}

const std::string mib = pad(INDEX_POSITION_HELD + 100);

const place_case place_cases[] = {
    // "zebra" at 5: taken at byte 4, unit 0
    {"plain_word", "the  zebra ", "none", 0, 0, "ZEBRA", 5},
    {"first_word_of_the_text", "zebra here", "none", 0, 0, "ZEBRA", 0},
    // after a hyphen the word's position is its own first byte: 'm' at 32
    // is in unit 32, which a match from the byte after the unit misses
    {"after_a_hyphen_at_a_unit_start", pad(25) + "common-marmosets x", "none", 32, 0, "MARMOSETS",
     32},
    {"after_a_hyphen_not_in_the_unit_before", pad(25) + "common-marmosets x", "none", 16, 0,
     "MARMOSETS", NOWHERE},
    // the hyphen at 2046: the byte after it, 2047, is the last of wordcat's
    // first read block and is given back within it
    {"after_a_hyphen_at_a_block_end", pad(2040) + "common-marmosets x", "none", 2032, 0,
     "MARMOSETS", 2047},
    // a failed marker check gives its bytes back; the next word is taken
    // at the last byte read: "#abcd" with the marker "##" puts ABCD at 16
    {"after_a_failed_marker_check", pad(15) + "#abcd x", "##", 16, 0, "ABCD", 16},
    {"without_the_marker_in_the_unit_before", pad(15) + "#abcd x", "none", 0, 0, "ABCD", 16},
    {"second_of_a_word_twice_in_a_unit", "cat cat ", "none", 0, 1, "CAT", 4},
    {"a_longer_word_first", "catalog cat ", "none", 0, 0, "CAT", 8},
    {"docstrt_entry", "docstrt ", "none", 0, 0, "@^@", 0},
    {"word_moved_since_indexing", pad(40) + "zebra x", "none", 0, 0, "ZEBRA", NOWHERE},
    {"position_past_the_end", "zebra x", "none", 64, 0, "ZEBRA", NOWHERE},
    // the rest of a word cut at 18 characters
    {"after_a_split_word", "abcdefghijklmnopqrwxyz x", "none", 16, 0, "WXYZ", 18},
    {"held_first", mib + "marmot x marmot y", "none", INDEX_POSITION_HELD, 0, "MARMOT", static_cast<int64_t>(mib.size())},
    {"held_second", mib + "marmot x marmot y", "none", INDEX_POSITION_HELD, 1, "MARMOT",
     static_cast<int64_t>(mib.size()) + 9},
    {"held_not_there", mib + "marmot x marmot y", "none", INDEX_POSITION_HELD, 2, "MARMOT", NOWHERE},
    {"held_after_a_hyphen", mib + "common-marmosets x", "none", INDEX_POSITION_HELD, 0, "MARMOSETS",
     static_cast<int64_t>(mib.size()) + 7},
    {"held_in_a_short_text", "marmot x", "none", INDEX_POSITION_HELD, 0, "MARMOT", NOWHERE},
    // UTF-8 text is read as wordcat reads it; a word begins at its first
    // character's first byte, and its position is that of the character
    // before it ("\u201C" at 14..16: unit 0)
    {"utf8_word_after_a_quote", pad(14) + "\u201CZ\u00FCrich\u201D x", "none", 0, 0, "ZURICH", 17},
    {"utf8_accented_word", "caf\u00E9 na\u00EFve ", "none", 0, 0, "NAIVE", 6},
    {"utf8_word_glued_to_another_script", "abc\u041C x", "none", 0, 0, "ABC", NOWHERE},
    {"utf8_letter_across_a_block_end", pad(2047) + "\u00E9t\u00E9 x", "none", 2032, 0, "ETE", 2047},
    {"utf8_letter_given_back_in_its_block", pad(2042) + "well-\u00E9lan x", "none", 2032, 0, "ELAN",
     2047},
    {"utf8_held", mib + "\u201CZ\u00FCrich\u201D x", "none", INDEX_POSITION_HELD, 0, "ZURICH",
     static_cast<int64_t>(mib.size()) + 3},
};

class text_hits_place : public ::testing::TestWithParam<place_case> {};

TEST_P(text_hits_place, places_the_word_where_the_scanner_takes_it) {
  const place_case &c = GetParam();
  std::FILE *text = std::tmpfile();
  ASSERT_NE(text, nullptr);
  std::fwrite(c.text.data(), 1, c.text.size(), text);
  std::fflush(text);
  const std::vector<std::string> words{"OTHER", c.word};
  text_hits hits(text, static_cast<int64_t>(c.text.size()), c.marker, words);
  // a second rank or occurrence is asked after the ones before it
  for (uint32_t k = 0; k <= c.held_rank; k++) {
    lookup_hit hit{c.position, 1, c.position == INDEX_POSITION_HELD ? k : 0};
    int64_t at = hits.place(hit);
    if (k == c.held_rank) {
      EXPECT_EQ(at, c.start);
    }
  }
  EXPECT_FALSE(hits.stopped());
  std::fclose(text);
}

INSTANTIATE_TEST_SUITE_P(texts, text_hits_place, ::testing::ValuesIn(place_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Hits asked in order run the scanner on from one to the next; one far
// away starts it anew; the places are those of hits asked one at a time.
TEST(text_hits, hits_in_order_and_far_apart) {
  std::string body;
  std::vector<int64_t> starts;
  for (int i = 0; i < 400; i++) {
    body += pad(i % 37 + 8);  // one hit a unit
    starts.push_back(static_cast<int64_t>(body.size()) + 4);  // taken at its own first byte
    body += "see-zebra ";
    if (i == 200) body += pad(100000);
  }
  std::FILE *text = std::tmpfile();
  std::fwrite(body.data(), 1, body.size(), text);
  std::fflush(text);
  const std::vector<std::string> words{"ZEBRA"};
  text_hits all(text, static_cast<int64_t>(body.size()), "none", words);
  for (int64_t start : starts) {
    lookup_hit hit{static_cast<uint32_t>(start / 16 * 16), 0, 0};
    EXPECT_EQ(all.place(hit), start);
    text_hits alone(text, static_cast<int64_t>(body.size()), "none", words);
    EXPECT_EQ(alone.place(hit), start);
  }
  std::fclose(text);
}

// A stop test that answers true pauses the scan for held hits: the hit is
// not taken for missing, and the next place goes on where it stopped.
TEST(text_hits, a_stop_pauses_a_long_scan) {
  std::string body = mib + pad(1 << 20) + "marmot x marmot y";
  std::FILE *text = std::tmpfile();
  std::fwrite(body.data(), 1, body.size(), text);
  std::fflush(text);
  text_hits hits(text, static_cast<int64_t>(body.size()), "none", {"MARMOT"});
  int asked = 0;
  hits.stop_when([&] { return ++asked == 3; });
  EXPECT_EQ(hits.place({INDEX_POSITION_HELD, 0, 0}), NOWHERE);
  EXPECT_TRUE(hits.stopped());
  EXPECT_EQ(asked, 3);
  int64_t first = static_cast<int64_t>(body.size()) - 17;
  EXPECT_EQ(hits.place({INDEX_POSITION_HELD, 0, 0}), first);
  EXPECT_FALSE(hits.stopped());
  EXPECT_EQ(hits.place({INDEX_POSITION_HELD, 0, 1}), first + 9);
  std::fclose(text);
}

// Texts are opened without waiting and only as regular files; what was
// opened tells its size and when it was modified.
TEST(text_open, regular_files_only) {
  scratch_dir dir("text_open_");
  std::string file = dir.path() + "/t.txt", fifo = dir.path() + "/fifo",
              folder = dir.path() + "/folder", zero = dir.path() + "/zero";
  std::ofstream(file) << "hello\n";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  text_file text;
  std::string error;
  ASSERT_TRUE(text_open(file, text, error)) << error;
  EXPECT_EQ(text.size, 6);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(text.modified, st.st_mtime);
  EXPECT_TRUE(text_newer_than_index(text, text.modified - 1));
  EXPECT_FALSE(text_newer_than_index(text, text.modified));
  EXPECT_FALSE(text_newer_than_index(text, -1));
  for (const std::string &path : {fifo, folder, zero, dir.path() + "/missing"}) {
    EXPECT_FALSE(text_open(path, text, error)) << path;
    EXPECT_EQ(text.stream, nullptr);
    EXPECT_FALSE(error.empty());
  }
  text_close(text);
}

}  // namespace
