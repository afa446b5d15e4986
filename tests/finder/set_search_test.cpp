// A set answers as one plain index of its live files: for a table of member
// layouts with dead documents, every query's documents (set numbers, files,
// titles, hits), words, counts, unheld pieces and relevance scores equal
// those of the plain index of the same live files in set order.
#include "finder/set_search.h"

#include "finder/rank.h"
#include "finder/text_title.h"
#include "tests/finder/set_layout.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using set_layout::layout_case;
using set_layout::layouts;

struct query_case {
  std::vector<lookup_term> terms;
  lookup_mode mode;
};

lookup_term term(const std::string &word) { return lookup_cut(word); }

const std::vector<query_case> &queries() {
  static const std::vector<query_case> all = {
      {{term("harbour")}, lookup_mode::all},
      {{term("keel"), term("harbour")}, lookup_mode::all},
      {{term("quay"), term("undertow"), term("yardarm")}, lookup_mode::any},
      {{term("only*")}, lookup_mode::all},
      {{term("only_bravo")}, lookup_mode::all},  // held by dead documents only in some layouts
      {{term("beacon"), term("only_delta")}, lookup_mode::any},
      {{term("nowhere"), term("harbour")}, lookup_mode::any},
      {{term("z*"), term("k*")}, lookup_mode::all},
  };
  return all;
}

// What one document of an answer shows, words named.
std::string described(const lookup_result &result, const lookup_document &d) {
  std::string text = std::to_string(d.number) + " " + (d.in_table ? d.path : "?") + " [" + d.title +
                     "]" + (d.has_title ? "" : " untitled");
  for (const lookup_hit &hit : d.hits) {
    text += " " + result.words.at(hit.word) + "@" + std::to_string(hit.position) + "/" +
            std::to_string(hit.held_rank);
  }
  return text;
}

std::vector<std::string> described(const lookup_result &result) {
  std::vector<std::string> lines;
  for (const lookup_document &d : result.documents) lines.push_back(described(result, d));
  return lines;
}

class set_search_layouts : public ::testing::TestWithParam<layout_case> {
 protected:
  scratch_dir scratch_{"set_search_"};
  std::string dir_ = scratch_.path();
};

TEST_P(set_search_layouts, answers_as_one_plain_index_of_the_live_files) {
  for (bool absolute : {true}) {
    SCOPED_TRACE(absolute ? "absolute paths" : "relative paths");
    std::filesystem::remove_all(dir_ + "/S.set");
    set_snapshot snapshot;
    ASSERT_NO_FATAL_FAILURE(set_layout::build(dir_, GetParam().members, snapshot, absolute));
    index_set plain;
    index_open(plain, index_file_names(dir_, "PLAIN"));
    set_search set;
    set_search_open(set, snapshot, dir_);
    // Members one after another, and side by side on three threads.
    for (int threads : {1, 3}) {
      set.threads = threads;
      SCOPED_TRACE("threads " + std::to_string(threads));
      for (size_t q = 0; q < queries().size(); q++) {
        SCOPED_TRACE("query " + std::to_string(q));
        const query_case &query = queries()[q];
        lookup_result want = lookup_run_terms(plain, query.terms, query.mode);
        text_titles(plain, dir_, want.documents);
        lookup_result got =
            set_search_run(set, query.terms, query.mode, {lookup_naming::all, true, true});
        EXPECT_EQ(described(got), described(want));
        EXPECT_EQ(got.words, want.words);
        EXPECT_EQ(got.word_documents, want.word_documents);
        EXPECT_EQ(got.unheld, want.unheld);
        EXPECT_EQ(set_search_scores(set, got), rank_scores(plain, want));
        // A document named by its set number alone, and its hits found again
        // from the look-up's entries, are those of the listing.
        for (const lookup_document &d : got.documents) {
          lookup_document named;
          named.number = d.number;
          set_search_name(set, named);
          EXPECT_EQ(named.path, d.path);
          EXPECT_EQ(named.title, d.title);
          EXPECT_EQ(set_search_document_hits(set, d.number), d.hits);
          EXPECT_EQ(set_search_document_start(set, d.number),
                    lookup_document_start(plain, d.number));
        }
        // Without exact counts the documents are the same.
        lookup_result quick = set_search_run(set, query.terms, query.mode, {lookup_naming::none});
        ASSERT_EQ(quick.documents.size(), want.documents.size());
        for (size_t i = 0; i < want.documents.size(); i++) {
          EXPECT_EQ(quick.documents[i].number, want.documents[i].number);
          EXPECT_EQ(quick.documents[i].hits.size(), want.documents[i].hits.size());
        }
      }
    }
    set_search_close(set);
    index_close(plain);
  }
}

INSTANTIATE_TEST_SUITE_P(layouts, set_search_layouts, ::testing::ValuesIn(layouts()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(set_search_numbers, set_numbers_and_places_are_inverse) {
  set_search set;
  set.members.resize(3);
  set.members[0].documents = 4;
  set.members[0].dead = {2, 3};
  set.members[1].documents = 2;
  set.members[1].dead = {1, 2};
  set.members[2].documents = 5;
  set.members[2].dead = {1, 5};
  uint32_t first = 0;
  for (set_search_member &m : set.members) {
    m.first = first;
    m.live = m.documents - static_cast<uint32_t>(m.dead.size());
    first += m.live;
  }
  set.live = first;
  // Member 1: 1 and 4 live; member 2: none; member 3: 2, 3 and 4.
  std::vector<std::pair<size_t, uint32_t>> places = {{0, 1}, {0, 4}, {2, 2}, {2, 3}, {2, 4}};
  ASSERT_EQ(set.live, places.size());
  for (uint32_t number = 1; number <= set.live; number++) {
    set_place place;
    ASSERT_TRUE(set_search_place(set, number, place));
    EXPECT_EQ(place.member, places[number - 1].first);
    EXPECT_EQ(place.number, places[number - 1].second);
    EXPECT_EQ(set_search_number(set.members[place.member], place.number), number);
  }
  set_place none;
  EXPECT_FALSE(set_search_place(set, 0, none));
  EXPECT_FALSE(set_search_place(set, set.live + 1, none));
  EXPECT_EQ(set_search_number(set.members[0], 2), 0u);
  EXPECT_EQ(set_search_number(set.members[2], 6), 0u);
  set.members.clear();  // nothing was opened
}

class set_search_faults : public ::testing::Test {
 protected:
  scratch_dir scratch_{"set_search_"};
  std::string dir_ = scratch_.path();
};

TEST_F(set_search_faults, a_missing_or_damaged_member_is_named) {
  set_snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(set_layout::build(
      dir_, {{{"alpha.txt"}}, {{"bravo.txt"}}, {{"charlie.txt"}}, {{"delta.txt"}}, {{"echo.txt"}}},
      snapshot));
  // Missing: the member's files are not there at all.
  std::filesystem::rename(dir_ + "/S.set/m000002/member.BIN", dir_ + "/S.set/m000002/gone");
  set_search set;
  try {
    set_search_open(set, snapshot, dir_);
    FAIL() << "opened";
  } catch (const index_error &error) {
    EXPECT_NE(std::string(error.what()).find("set member S.set/m000002: "), std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(set.members.empty());
  std::filesystem::rename(dir_ + "/S.set/m000002/gone", dir_ + "/S.set/m000002/member.BIN");
  // Damaged where only a look-up reads it: postings that name document 0;
  // the other members are looked up side by side meanwhile.
  set_search_open(set, snapshot, dir_);
  set.threads = 3;
  std::string bin = dir_ + "/S.set/m000004/member.BIN";
  size_t size = std::filesystem::file_size(bin);
  std::ofstream(bin, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
  try {
    set_search_run(set, {lookup_cut("harbour")}, lookup_mode::all, {});
    FAIL() << "answered";
  } catch (const index_error &error) {
    EXPECT_NE(std::string(error.what()).find("set member S.set/m000004: "), std::string::npos)
        << error.what();
  }
  set_search_close(set);
}

}  // namespace
