// Relevance: the BM25 weights (rare entries, hit counts that saturate,
// document size), the stable order of equal scores, the document sizes the
// index's document starts give, and the scores of a look-up on an index.
#include "finder_test_support.h"

#include "finder/rank.h"

namespace {

using finder_test::entry;
using finder_test::scratch_test;
using finder_test::table_line;
using finder_test::title_record;

struct bm25_case {
  const char *name;
  std::vector<rank_input> documents;
  std::vector<uint32_t> word_documents;
  int64_t total;
  std::vector<uint32_t> order;  // expected order, best first
};

[[maybe_unused]] void PrintTo(const bm25_case &c, std::ostream *os) { *os << c.name; }

const bm25_case bm25_cases[] = {
    // Entry 0 is in 90 of 100 documents, entry 1 in 2: one hit of the rare
    // entry outweighs three of the common one.
    {"rare_entry_weighs_more", {{{3, 0}, 100}, {{0, 1}, 100}}, {90, 2}, 100, {1, 0}},
    {"more_hits_score_higher", {{{1}, 100}, {{4}, 100}, {{2}, 100}}, {3}, 10, {1, 2, 0}},
    {"smaller_document_first", {{{2}, 4000}, {{2}, 500}}, {2}, 10, {1, 0}},
    // Unknown sizes count as the average of the known ones (1000 here),
    // so the unknown one lies between the small and the large.
    {"unknown_size_is_average", {{{2}, 1500}, {{2}, 0}, {{2}, 500}}, {3}, 10, {2, 1, 0}},
    {"equal_scores_keep_order", {{{1}, 0}, {{1}, 0}, {{1}, 0}}, {3}, 3, {0, 1, 2}},
    {"no_hits_score_last", {{{0, 0}, 10}, {{0, 1}, 10}}, {1, 1}, 5, {1, 0}},
};

class bm25 : public ::testing::TestWithParam<bm25_case> {};

TEST_P(bm25, orders_as_expected) {
  const bm25_case &c = GetParam();
  std::vector<double> scores = rank_bm25(c.documents, c.word_documents, c.total);
  ASSERT_EQ(scores.size(), c.documents.size());
  EXPECT_EQ(rank_order(scores), c.order);
}

INSTANTIATE_TEST_SUITE_P(cases, bm25, ::testing::ValuesIn(bm25_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(bm25_weights, hits_saturate_and_stay_positive) {
  std::vector<rank_input> docs;
  for (uint32_t hits : {1u, 2u, 10u, 100u, 1000u}) docs.push_back({{hits}, 100});
  // A word in every document still weighs a little.
  std::vector<double> s = rank_bm25(docs, {5}, 5);
  for (size_t i = 1; i < s.size(); i++) {
    EXPECT_GT(s[i], s[i - 1]);
    EXPECT_GT(s[i], 0);
  }
  // 1000 hits are worth less than (k1 + 1) / 1 times one hit's weight.
  EXPECT_LT(s[4] / s[0], RANK_K1 + 1.01);
}

TEST(rank_order_of, empty_and_ties_among_others) {
  EXPECT_TRUE(rank_order({}).empty());
  EXPECT_EQ(rank_order({1.0, 3.0, 1.0, 3.0, 2.0}), (std::vector<uint32_t>{1, 3, 4, 0, 2}));
}

// Two files: a.txt holds documents 1-3 starting at 0, 160 and 480; b.txt
// holds document 4 (start 0) and 5 (start 32); c.txt has no words
// (document 6, no start entry); d.txt is document 7.
class ranked_index : public scratch_test {
 protected:
  void SetUp() override {
    scratch_test::SetUp();
    std::vector<std::string> records;
    for (int i = 0; i < 6; i++) records.push_back(title_record("Title words\r\n", 0));
    std::string table = table_line(1, "a.txt") + table_line(4, "b.txt") +
                        table_line(6, "c.txt") + table_line(7, "d.txt");
    auto at = [](uint32_t doc, uint32_t pos) { return doc << 16 | pos / 16; };
    std::vector<entry> entries = {
        {"COMMON", {at(1, 16), at(2, 176), at(3, 496), at(4, 16), at(5, 48), at(7, 0)}},
        {"DSS00001", {at(1, 0)}},
        {"DSS00002", {at(2, 160)}},
        {"DSS00003", {at(3, 480)}},
        {"DSS00004", {at(4, 0)}},
        // a text word of the same shape in document 2 merged into the entry
        {"DSS00005", {at(2, 192), at(5, 32)}},
        {"DSS00007", {at(7, 0)}},
        {"RARE", {at(2, 200), at(2, 208), at(5, 64)}},
    };
    write_index("RANK", entries, records, table);
    index_open(index_, index_file_names(dir_, "RANK"));
  }
  void TearDown() override {
    index_close(index_);
    scratch_test::TearDown();
  }
  index_set index_;
};

TEST_F(ranked_index, sizes_from_document_starts) {
  std::vector<int64_t> sizes = lookup_document_sizes(index_, {1, 2, 3, 4, 5, 6, 7, 8});
  // 1 and 2 end where the next starts; 3 and 5 are the last of their files;
  // 4 ends at 5's start (its own posting, not document 2's); 6 has no
  // start; 7 is alone in its file; 8 is in no file.
  EXPECT_EQ(sizes, (std::vector<int64_t>{160, 320, -1, 32, -1, -1, -1, -1}));
  EXPECT_EQ(lookup_document_start(index_, 3), 480);
  EXPECT_EQ(lookup_document_start(index_, 5), 32);  // not document 2's posting
  EXPECT_EQ(lookup_document_start(index_, 6), -1);
}

TEST_F(ranked_index, look_up_scored_and_ordered) {
  lookup_result result = lookup_run(index_, {lookup_fold("common"), lookup_fold("rare")},
                                    lookup_mode::any, lookup_naming::none);
  ASSERT_EQ(result.words, (std::vector<std::string>{"COMMON", "RARE"}));
  EXPECT_EQ(result.word_documents, (std::vector<uint32_t>{6, 2}));
  ASSERT_EQ(result.documents.size(), 6u);
  EXPECT_TRUE(result.documents[0].path.empty());  // not named
  std::vector<double> scores = rank_scores(index_, result);
  std::vector<uint32_t> order = rank_order(scores);
  std::vector<uint32_t> numbers;
  for (uint32_t i : order) numbers.push_back(result.documents[i].number);
  // 2 has two RARE hits, 5 one; of the rest (one COMMON hit each) the
  // 32-byte document 4 comes first, then 1 (160 bytes, under the average
  // 171 of the known sizes), then 3 and 7 (of unknown, so average, size)
  // in document order.
  EXPECT_EQ(numbers, (std::vector<uint32_t>{2, 5, 4, 1, 3, 7}));
  // The scores are BM25's over each document's hits counted per entry.
  std::vector<int64_t> sizes = lookup_document_sizes(index_, {1, 2, 3, 4, 5, 7});
  std::vector<rank_input> inputs;
  for (size_t i = 0; i < result.documents.size(); i++) {
    rank_input in{{0, 0}, static_cast<double>(sizes[i])};
    for (const lookup_hit &hit : result.documents[i].hits) in.counts[hit.word]++;
    inputs.push_back(in);
  }
  EXPECT_EQ(scores, rank_bm25(inputs, result.word_documents, index_.tib.size / INDEX_TITLE_RECORD));
}

TEST_F(ranked_index, naming_later_gives_what_the_listing_has) {
  lookup_result named = lookup_run(index_, {lookup_fold("rare")}, lookup_mode::all);
  lookup_result bare = lookup_run(index_, {lookup_fold("rare")}, lookup_mode::all,
                                  lookup_naming::none);
  ASSERT_EQ(bare.documents.size(), named.documents.size());
  for (size_t i = 0; i < bare.documents.size(); i++) {
    lookup_name(index_, bare.documents[i]);
    EXPECT_EQ(bare.documents[i].path, named.documents[i].path);
    EXPECT_EQ(bare.documents[i].title, named.documents[i].title);
    EXPECT_EQ(bare.documents[i].has_title, named.documents[i].has_title);
  }
}

// The hits of one document, found by halving each entry's postings, are
// those the whole look-up gives it; a document without hits gets none.
TEST_F(ranked_index, hits_of_one_document) {
  lookup_result result = lookup_run(index_, {lookup_fold("common"), lookup_fold("rare")},
                                    lookup_mode::any, lookup_naming::none);
  ASSERT_EQ(result.entries.size(), 2u);
  EXPECT_EQ(result.entries[1].word, "RARE");
  for (const lookup_document &d : result.documents) {
    EXPECT_EQ(lookup_document_hits(index_, result.entries, d.number), d.hits) << d.number;
  }
  EXPECT_TRUE(lookup_document_hits(index_, result.entries, 6).empty());
  EXPECT_TRUE(lookup_document_hits(index_, result.entries, 9).empty());
  index_entry broken = result.entries[0];
  broken.count = 1000;
  EXPECT_THROW(lookup_document_hits(index_, {broken}, 1), index_error);
}

// Sizes asked for far apart in a long table: files 1-60 hold one document
// each, file 61 documents 61-63 (starting at 0, 96 and 288: positions count
// in units of 16 bytes).
class long_table : public scratch_test {};

TEST_F(long_table, sizes_of_documents_far_apart) {
  std::string table;
  std::vector<entry> entries;
  std::vector<std::string> records;
  for (uint32_t d = 1; d <= 63; d++) {
    if (d <= 61) table += table_line(d, "f" + std::to_string(d) + ".txt");
    char word[16];
    std::snprintf(word, sizeof word, "DSS%05u", d);
    uint32_t start = d == 62 ? 100 : d == 63 ? 300 : 0;
    entries.push_back({word, {d << 16 | start / 16}});
    records.push_back(title_record("Title\r\n", 0));
  }
  write_index("LONG", entries, records, table);
  index_set index;
  index_open(index, index_file_names(dir_, "LONG"));
  EXPECT_EQ(lookup_document_sizes(index, {2, 30, 31, 59, 61, 62, 63}),
            (std::vector<int64_t>{-1, -1, -1, -1, 96, 192, -1}));
  EXPECT_EQ(lookup_document_sizes(index, {61}), (std::vector<int64_t>{96}));
  index_close(index);
}

// Held positions (past 1 MiB): one document's hits are numbered as the
// whole look-up numbers them, counting the held hits of the earlier
// documents of the same file.
class held_index : public scratch_test {};

TEST_F(held_index, hits_of_one_document_keep_their_held_ranks) {
  constexpr uint32_t held = 0xffff;
  std::vector<std::string> records(4, title_record("Title words\r\n", 0));
  std::string table = table_line(1, "a.txt") + table_line(3, "b.txt");
  std::vector<entry> entries = {
      {"DSS00001", {1u << 16}},
      {"DSS00002", {2u << 16 | held}},
      {"DSS00003", {3u << 16}},
      {"DSS00004", {4u << 16 | held}},
      {"WORD", {1u << 16 | held, 1u << 16 | held, 2u << 16 | 5, 2u << 16 | held, 2u << 16 | held,
                3u << 16 | held, 4u << 16 | held}},
  };
  write_index("HELD", entries, records, table);
  index_set index;
  index_open(index, index_file_names(dir_, "HELD"));
  lookup_result result = lookup_run(index, {lookup_fold("word")}, lookup_mode::all);
  ASSERT_EQ(result.documents.size(), 4u);
  EXPECT_EQ(result.documents[1].hits.back().held_rank, 3u);
  for (const lookup_document &d : result.documents) {
    EXPECT_EQ(lookup_document_hits(index, result.entries, d.number), d.hits) << d.number;
  }
  index_close(index);
}

}  // namespace
