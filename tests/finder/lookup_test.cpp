// Look-ups: folding the typed words as the scanner folds text words, exact
// and prefix entries, the title record of each document found through the
// document-start entries (also when a listed file gave no document start),
// and the documents and hits selected for several words.
#include "finder_test_support.h"

#include "finder/lookup.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using finder_test::entry;
using finder_test::fixture_dir;
using finder_test::scratch_test;
using finder_test::table_line;
using finder_test::title_record;

struct cut_case {
  const char *name;
  const char *typed;
  std::vector<std::pair<std::string, bool>> pieces;  // key, prefix
};

[[maybe_unused]] void PrintTo(const cut_case &c, std::ostream *os) { *os << c.name; }

const cut_case cut_cases[] = {
    {"lower_to_upper", "Cat", {{"CAT", false}}},
    {"digits_and_marks_kept", "wow!_9", {{"WOW!_9", false}}},
    {"trailing_star_is_prefix", "ca*", {{"CA", true}}},
    {"lone_star_matches_all", "*", {{"", true}}},
    {"run_cut_at_18", "abcdefghijklmnopqrstuvwxy",
     {{"ABCDEFGHIJKLMNOPQR", false}, {"STUVWXY", false}}},
    {"prefix_after_the_cut", "abcdefghijklmnopqrstuvwxy*",
     {{"ABCDEFGHIJKLMNOPQR", false}, {"STUVWXY", true}}},
    {"dotted_word_kept", "u.s.a", {{"U.S.A", false}}},
    {"dot_at_end_dropped", "U.S.A.", {{"U.S.A", false}}},
    {"after_dot_not_counted", "abcdefghijklmnopq.rstuvw", {{"ABCDEFGHIJKLMNOPQ.R", false}}},
    {"hyphen_separates", "north-east", {{"NORTH", false}, {"EAST", false}}},
    {"apostrophe_separates", "don't", {{"DON", false}, {"T", false}}},
    {"mail", "e-mail", {{"E", false}, {"MAIL", false}}},
    {"punctuation_around", "(quarry),", {{"QUARRY", false}}},
    {"prefix_of_last_piece", "north-ea*", {{"NORTH", false}, {"EA", true}}},
    {"star_after_punctuation", "north-*", {{"NORTH", false}, {"", true}}},
    // the word as the scanner delivers it: lookup_entries finds its entry
    {"docstrt_is_the_word", "docstrt", {{"DOCSTRT", false}}},
    {"docstrt_prefix_is_the_word", "docstrt*", {{"DOCSTRT", true}}},
    {"high_byte_drops_the_word", "caf\xe9", {}},
    {"high_byte_between_words", "caf\xe9 ok", {{"OK", false}}},
    {"marker_bytes_only", "###", {}},
    // UTF-8 is read as wordcat reads a text: letters folded, marks passed
    // over, punctuation a blank, other scripts dropping the word before
    {"accented_folded", "Z\u00FCrich", {{"ZURICH", false}}},
    {"sharp_s_read_as_two", "Stra\u00DFe", {{"STRASSE", false}}},
    {"decomposed_folded", "cafe\u0301", {{"CAFE", false}}},
    {"accented_prefix", "z\u00FC*", {{"ZU", true}}},
    {"quotes_are_blanks", "\u201Cthere\u201D", {{"THERE", false}}},
    {"other_script_drops_the_word_before", "abc\u041C\u043E xyz", {{"XYZ", false}}},
    {"prefix_after_other_script", "abc\u041C*", {{"", true}}},
};

class cutting : public ::testing::TestWithParam<cut_case> {};

TEST_P(cutting, as_the_scanner_cuts) {
  std::vector<std::pair<std::string, bool>> pieces;
  for (const lookup_query &q : lookup_cut(GetParam().typed)) pieces.push_back({q.key, q.prefix});
  EXPECT_EQ(pieces, GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(words, cutting, ::testing::ValuesIn(cut_cases),
                         [](const auto &info) { return std::string(info.param.name); });

class three_files : public ::testing::Test {
 protected:
  void SetUp() override { index_open(index_, index_file_names(fixture_dir(), "THREE")); }
  void TearDown() override { index_close(index_); }

  std::vector<std::string> words(const char *typed) {
    std::vector<std::string> found;
    for (const index_entry &e : lookup_entries(index_, lookup_fold(typed))) found.push_back(e.word);
    return found;
  }

  index_set index_;
};

TEST_F(three_files, exact_and_prefix_entries) {
  using v = std::vector<std::string>;
  EXPECT_EQ(words("report"), v{"REPORT"});
  EXPECT_EQ(words("repo"), v{});
  EXPECT_EQ(words("s*"), (v{"SAT", "SECOND"}));
  EXPECT_EQ(words("dss*"), (v{"DSS00001", "DSS00002", "DSS00003", "DSS00005"}));
  EXPECT_EQ(words("xqx*"), v{"XQX###"});
  EXPECT_EQ(words("zebra*"), v{});
  EXPECT_EQ(words("*").size(), 12u);
}

// wordcat files the text word DOCSTRT under "@^@", which sorts before the
// letters: the word finds it, and so does every prefix DOCSTRT begins with,
// once, in index order.
class docstrt_entry : public scratch_test {};

TEST_F(docstrt_entry, found_by_the_word_and_by_its_prefixes) {
  write_index("DOC",
              {{"@^@", {1u << 16 | 2}},
               {"DOCK", {1u << 16 | 3}},
               {"DOCSTRTS", {1u << 16 | 4}},
               {"DSS00001", {1u << 16}},
               {"EDOCSTRT", {1u << 16 | 5}}},
              {title_record("docstrt dock docstrts edocstrt\r\n", 0)}, table_line(1, "d.txt"));
  index_set index;
  index_open(index, index_file_names(dir_, "DOC"));
  auto words = [&](const char *typed) {
    std::vector<std::string> found;
    for (const index_entry &e : lookup_entries(index, lookup_fold(typed))) found.push_back(e.word);
    return found;
  };
  using v = std::vector<std::string>;
  EXPECT_EQ(words("docstrt"), v{"@^@"});
  EXPECT_EQ(words("DocStrt"), v{"@^@"});
  EXPECT_EQ(words("d*"), (v{"@^@", "DOCK", "DOCSTRTS", "DSS00001"}));
  EXPECT_EQ(words("docs*"), (v{"@^@", "DOCSTRTS"}));
  EXPECT_EQ(words("docstrt*"), (v{"@^@", "DOCSTRTS"}));
  EXPECT_EQ(words("docstrts*"), v{"DOCSTRTS"});
  EXPECT_EQ(words("docstrts"), v{"DOCSTRTS"});
  EXPECT_EQ(words("e*"), v{"EDOCSTRT"});
  EXPECT_EQ(words("*").front(), "@^@");
  EXPECT_EQ(words("*").size(), 5u);
  EXPECT_EQ(lookup_run(index, {lookup_fold("doc*")}, lookup_mode::all).documents.at(0).hits.size(),
            3u);
  index_close(index);
}

// Documents 1-3 lie in the first file, document 4 is the file without
// words (no record), document 5 the last file (record 3, not 4).
TEST_F(three_files, title_records_follow_document_starts) {
  EXPECT_EQ(lookup_title_record(index_, 1), 0);
  EXPECT_EQ(lookup_title_record(index_, 2), 1);
  EXPECT_EQ(lookup_title_record(index_, 3), 2);
  EXPECT_EQ(lookup_title_record(index_, 4), -1);
  EXPECT_EQ(lookup_title_record(index_, 5), 3);
  EXPECT_EQ(lookup_title_record(index_, 6), -1);
}

struct doc_view {
  uint32_t number;
  std::string path;
  std::string title;
  std::vector<std::pair<uint32_t, std::string>> hits;
  bool operator==(const doc_view &) const = default;
};

[[maybe_unused]] void PrintTo(const doc_view &d, std::ostream *os) {
  *os << d.number << " " << d.path << " '" << d.title << "' " << d.hits.size() << " hits";
}

std::vector<doc_view> view(const lookup_result &result) {
  std::vector<doc_view> docs;
  for (const lookup_document &d : result.documents) {
    doc_view v{d.number, d.path, d.title, {}};
    for (const lookup_hit &h : d.hits) v.hits.push_back({h.position, result.words[h.word]});
    docs.push_back(v);
  }
  return docs;
}

TEST_F(three_files, selection_of_documents) {
  auto run = [this](std::vector<const char *> typed, lookup_mode mode) {
    std::vector<lookup_query> queries;
    for (const char *t : typed) queries.push_back(lookup_fold(t));
    return view(lookup_run(index_, queries, mode));
  };
  const doc_view doc1{1, "annual.txt", "report.", {{0, "ANNUAL"}}};
  const doc_view doc5{5, "cat.txt", "cat sat.", {{0, "CAT"}}};
  EXPECT_EQ(run({"annual"}, lookup_mode::all), std::vector<doc_view>{doc1});
  EXPECT_EQ(run({"cat", "annual"}, lookup_mode::all), std::vector<doc_view>{});
  EXPECT_EQ(run({"cat", "annual"}, lookup_mode::any), (std::vector<doc_view>{doc1, doc5}));
  EXPECT_EQ(run({"second", "part"}, lookup_mode::all),
            (std::vector<doc_view>{
                {2, "annual.txt", "Second part", {{16, "PART"}, {16, "SECOND"}}}}));
  // A word matched by two queries counts once.
  EXPECT_EQ(run({"s*", "sat", "SAT"}, lookup_mode::all),
            (std::vector<doc_view>{{5, "cat.txt", "cat sat.", {{0, "SAT"}}}}));
  // Document-start and separator entries are the index's own: no words.
  EXPECT_EQ(run({"dss00003"}, lookup_mode::all), std::vector<doc_view>{});
  EXPECT_EQ(run({"dss*", "xqx*"}, lookup_mode::any), std::vector<doc_view>{});
  EXPECT_EQ(run({"nothing"}, lookup_mode::any), std::vector<doc_view>{});
}

// Many documents, some without a document start (files without words, a
// posting beyond the table's first file): the title of each found document
// is its own, whether its entry is where its number puts it or earlier.
class many_documents : public scratch_test {};

TEST_F(many_documents, titles_found_by_number_or_search) {
  // Files: one per document from 1 to 40; documents 7 and 20 have no words
  // (no start entry, no record).
  std::vector<entry> entries;
  std::vector<std::string> records;
  std::string table;
  std::vector<uint32_t> word_postings;
  for (uint32_t d = 1; d <= 40; d++) {
    table += table_line(d, "f" + std::to_string(d) + ".txt");
    if (d == 7 || d == 20) continue;
    char word[16];
    std::snprintf(word, sizeof word, "DSS%05u", d);
    entries.push_back({word, {d << 16}});
    records.push_back(title_record("Word title" + std::to_string(d) + "\r\n", 4));
    word_postings.push_back(d << 16 | 1);
  }
  entries.insert(entries.begin(), {"COMMON", word_postings});
  write_index("MANY", entries, records, table);
  index_set index;
  index_open(index, index_file_names(dir_, "MANY"));
  lookup_result result = lookup_run(index, {lookup_fold("common")}, lookup_mode::all);
  ASSERT_EQ(result.documents.size(), 38u);
  for (const lookup_document &d : result.documents) {
    EXPECT_TRUE(d.has_title) << d.number;
    EXPECT_EQ(d.title, "title" + std::to_string(d.number)) << d.number;
    EXPECT_EQ(d.path, "f" + std::to_string(d.number) + ".txt");
    ASSERT_EQ(d.hits.size(), 1u);
    EXPECT_EQ(d.hits[0].position, 16u);
  }
  index_close(index);
}

// Documents of the table's last file run on past its first document as far
// as their document starts go; a posting of a later document is damage.
TEST_F(many_documents, posting_past_the_last_file_is_damage) {
  auto build = [&](uint32_t stray) {
    write_index("LAST",
                {{"DSS00001", {1u << 16}}, {"DSS00002", {2u << 16}}, {"DSS00003", {3u << 16}},
                 {"WORD", {1u << 16, 3u << 16, stray << 16}}},
                {title_record("One\r\n", 0), title_record("Two\r\n", 0), title_record("Three\r\n", 0)},
                table_line(1, "a.txt") + table_line(2, "b.txt"));
  };
  build(2);  // documents 2 and 3 are b.txt's
  index_set index;
  index_open(index, index_file_names(dir_, "LAST"));
  lookup_result result = lookup_run(index, {lookup_fold("word")}, lookup_mode::all);
  ASSERT_EQ(result.documents.size(), 3u);
  EXPECT_EQ(result.documents[2].path, "b.txt");
  EXPECT_EQ(result.documents[2].title, "Three");
  index_close(index);

  build(4);
  index_open(index, index_file_names(dir_, "LAST"));
  try {
    lookup_run(index, {lookup_fold("word")}, lookup_mode::all);
    ADD_FAILURE() << "a posting of document 4 was listed";
  } catch (const index_error &error) {
    EXPECT_EQ(std::string(error.what()),
              dir_ + "/LAST.BIN: damaged binary index: a posting of WORD names document 4, "
                     "beyond the last file of " + dir_ + "/LAST.tbl");
  }
  index_close(index);
}

// Text words shaped like document-start entries sort among them; none may
// shift a title. Forty documents, one file each; each case names the
// documents without words (no entry, no record) and the text words.
struct title_case {
  const char *name;
  std::vector<uint32_t> wordless;
  std::vector<entry> text_words;  // postings: (document << 16) | position
};

[[maybe_unused]] void PrintTo(const title_case &c, std::ostream *os) { *os << c.name; }

const std::vector<entry> shaped_words = {
    {"DSS1", {3u << 16 | 2}},                        // sorts before DSS10000
    {"DSS00001X", {5u << 16 | 2, 9u << 16 | 4}},     // right after DSS00001
    {"DSS0A", {12u << 16 | 2}},                      // after every DSS0nnnn
    {"DSS00012", {3u << 16 | 3}},                    // a real entry's shape, in document 3
    {"DSS00002", {5u << 16 | 7}},                    // a real entry's word, in document 5
    {"DSS00099", {8u << 16 | 1}},                    // beyond the last document
    {"DSS000000", {8u << 16 | 1}},
    {"DSS", {8u << 16 | 1}},
    {"DSSX", {8u << 16 | 1}},
};

const title_case title_cases[] = {
    {"no_shaped_words", {7, 20}, {}},
    {"shaped_words_every_document_titled", {}, shaped_words},
    {"shaped_words_and_wordless_files", {7, 12, 20}, shaped_words},
    {"shaped_words_and_the_last_file_wordless", {40}, shaped_words},
    {"wordless_first_file_and_a_number_beyond", {1}, {{"DSS00099", {8u << 16 | 1}}}},
};

class shaped_titles : public scratch_test, public ::testing::WithParamInterface<title_case> {};

TEST_P(shaped_titles, every_document_keeps_its_own_title) {
  const title_case &c = GetParam();
  std::map<std::string, std::vector<uint32_t>> words;
  std::vector<std::string> records;
  std::string table;
  for (uint32_t d = 1; d <= 40; d++) {
    table += table_line(d, "f" + std::to_string(d) + ".txt");
    if (std::find(c.wordless.begin(), c.wordless.end(), d) != c.wordless.end()) continue;
    char word[16];
    std::snprintf(word, sizeof word, "DSS%05u", d);
    words[word].push_back(d << 16);
    records.push_back(title_record("Word title" + std::to_string(d) + "\r\n", 4));
    words["COMMON"].push_back(d << 16 | 1);
  }
  for (const entry &e : c.text_words) {
    std::vector<uint32_t> &list = words[e.word];
    list.insert(list.end(), e.postings.begin(), e.postings.end());
    std::sort(list.begin(), list.end());
  }
  std::vector<entry> entries;
  for (const auto &[word, postings] : words) entries.push_back({word, postings});
  write_index("SHAPED", entries, records, table);
  index_set index;
  index_open(index, index_file_names(dir_, "SHAPED"));
  lookup_result result = lookup_run(index, {lookup_fold("common")}, lookup_mode::all);
  EXPECT_EQ(result.documents.size(), 40u - c.wordless.size());
  for (const lookup_document &d : result.documents) {
    EXPECT_TRUE(d.has_title) << d.number;
    EXPECT_EQ(d.title, "title" + std::to_string(d.number)) << d.number;
  }
  // One document at a time, in any order.
  for (uint32_t d = 40; d >= 1; d--) {
    bool wordless = std::count(c.wordless.begin(), c.wordless.end(), d) > 0;
    int64_t before = std::count_if(c.wordless.begin(), c.wordless.end(),
                                   [d](uint32_t w) { return w < d; });
    EXPECT_EQ(lookup_title_record(index, d), wordless ? -1 : d - 1 - before) << d;
  }
  EXPECT_EQ(lookup_title_record(index, 99), -1);
  // The shaped words are words: found in the documents they stand in, and
  // never in the documents their digits name.
  std::set<uint32_t> holding;
  for (const entry &e : c.text_words) {
    for (uint32_t p : e.postings) holding.insert(p >> 16);
  }
  std::set<uint32_t> found;
  for (const lookup_document &d : lookup_run(index, {lookup_fold("dss*")}, lookup_mode::all).documents)
    found.insert(d.number);
  EXPECT_EQ(found, holding);
  if (holding.count(5) != 0) {  // the word DSS00002 stands in document 5
    lookup_result real_word = lookup_run(index, {lookup_fold("dss00002")}, lookup_mode::all);
    ASSERT_EQ(real_word.documents.size(), 1u);
    EXPECT_EQ(real_word.documents[0].number, 5u);
  }
  index_close(index);
}

INSTANTIATE_TEST_SUITE_P(documents, shaped_titles, ::testing::ValuesIn(title_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
