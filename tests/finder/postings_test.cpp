// An entry's postings: its own posting left out alike whether the list is
// read whole or a posting at a time, and held postings ranked alike by the
// whole look-up and by one document's hits.
#include "finder_test_support.h"

#include "finder/lookup.h"
#include "finder/postings.h"

namespace {

using finder_test::entry;
using finder_test::scratch_test;
using finder_test::table_line;
using finder_test::title_record;

constexpr uint32_t HELD = 0xffff;

struct own_case {
  const char *name;
  const char *word;
  std::vector<uint32_t> postings;  // as the entry holds them, ascending
  std::vector<uint32_t> words;     // those that stand for words
};

[[maybe_unused]] void PrintTo(const own_case &c, std::ostream *os) { *os << c.name; }

const own_case own_cases[] = {
    // The first posting of document 2 is the start; a text word of the same
    // shape merged into the entry keeps its postings, in document 2 too.
    {"start_among_text_words", "DSS00002",
     {1u << 16 | 7, 2u << 16 | 3, 2u << 16 | 9, 5u << 16},
     {1u << 16 | 7, 2u << 16 | 9, 5u << 16}},
    // A text word of that shape whose document holds none of its postings.
    {"start_shape_without_its_document", "DSS00004", {1u << 16 | 7, 3u << 16}, {1u << 16 | 7, 3u << 16}},
    // The separator entry's posting is document 1, position 0.
    {"separator", "XQX###", {1u << 16, 1u << 16 | 4, 4u << 16}, {1u << 16 | 4, 4u << 16}},
    {"separator_shape_without_it", "XQX###", {1u << 16 | 4, 4u << 16}, {1u << 16 | 4, 4u << 16}},
    // Not the shape of either: every posting is a word.
    {"short_start_shape", "DSS1", {1u << 16, 2u << 16}, {1u << 16, 2u << 16}},
    {"text_word", "WORD", {1u << 16, 1u << 16 | 1}, {1u << 16, 1u << 16 | 1}},
};

class own_posting : public scratch_test, public ::testing::WithParamInterface<own_case> {};

TEST_P(own_posting, is_left_out_read_whole_or_one_by_one) {
  const own_case &c = GetParam();
  write_index("OWN", {{c.word, c.postings}}, {}, table_line(1, "a.txt"));
  index_set index;
  index_open(index, index_file_names(dir_, "OWN"));
  index_entry e;
  int64_t next = 0;
  index_entry_at(index, 0, e, next);
  EXPECT_EQ(postings_words(index, e), c.words);
  postings_reader reader(index, e);
  std::vector<uint32_t> read;
  for (int64_t i = 0; i < reader.size(); i++) read.push_back(reader.at(i));
  EXPECT_EQ(read, c.words);
  index_close(index);
}

INSTANTIATE_TEST_SUITE_P(postings, own_posting, ::testing::ValuesIn(own_cases));

// A word of a document start's shape, held in document 3, whose own
// posting (document 2 starts past 1 MiB of the same file) is held too: the
// start is no occurrence of the word, so document 3's hit is its first.
class held_own : public scratch_test {};

TEST_F(held_own, own_posting_gives_no_held_rank) {
  std::vector<std::string> records(3, title_record("Title words\r\n", 0));
  std::vector<entry> entries = {
      {"DSS00001", {1u << 16}},
      {"DSS00002", {2u << 16 | HELD, 3u << 16 | HELD}},
      {"DSS00003", {3u << 16 | HELD}},
  };
  write_index("HELD", entries, records, table_line(1, "a.txt"));
  index_set index;
  index_open(index, index_file_names(dir_, "HELD"));
  lookup_result result = lookup_run(index, {lookup_fold("dss00002")}, lookup_mode::all);
  ASSERT_EQ(result.documents.size(), 1u);
  EXPECT_EQ(result.documents[0].number, 3u);
  ASSERT_EQ(result.documents[0].hits.size(), 1u);
  EXPECT_EQ(result.documents[0].hits[0].held_rank, 0u);
  EXPECT_EQ(lookup_document_hits(index, result.entries, 3), result.documents[0].hits);
  index_close(index);
}

}  // namespace
