// quarry over a set shows what it shows over one plain index of the set's
// live files: for every layout, the rows of each query (set numbers, hits,
// scores, notes), each row's file and title, the document's hits placed in
// its text and its lines, and the list and preview drawn on the screen.
// Once the set on disk is updated after quarry opened it, the next look-up
// says so.
#include "finder/query.h"
#include "finder/set_search.h"
#include "finder/text_hits.h"
#include "quarry/search.h"
#include "set/catalogue.h"
#include "tests/finder/set_layout.h"
#include "tests/quarry/quarry_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> fields = {"harbour", "keel harbour", "only",
                                         "qu",      "nowhere",      "zephyr k"};

struct shown_row {
  uint32_t number, hits;
  float score;
  std::string path, title;
  bool operator==(const shown_row &) const = default;
};

std::vector<shown_row> rows_of(quarry_search &search) {
  std::vector<shown_row> rows;
  for (const quarry_row &row : search.rows) {
    lookup_document d = quarry_name(search, row.number);
    rows.push_back({row.number, row.hits, row.score, quarry_text_path(search, d), d.title});
  }
  return rows;
}

// Each document's hits as placed in its text, and its first lines.
std::vector<std::string> documents_of(quarry_search &search) {
  std::vector<std::string> shown;
  for (const quarry_row &row : search.rows) {
    quarry_document d = quarry_open_document(search, row.number);
    quarry_place_hits(d, SIZE_MAX);
    std::string text = d.path + (d.changed ? " changed" : "") + (d.shares_file ? " shares" : "") +
                       " start " + std::to_string(d.start);
    for (const quarry_hit &hit : d.hits) {
      text += " " + std::to_string(hit.position) + ":" + std::to_string(hit.offset) + "/" +
              std::to_string(hit.length);
    }
    for (const quarry_line &line : quarry_hit_lines(d, 3)) {
      text += " | " + std::to_string(line.number) + " " + line.text;
    }
    shown.push_back(text);
  }
  return shown;
}

class quarry_set : public QuarryFixture,
                   public ::testing::WithParamInterface<set_layout::layout_case> {
 protected:
  void open_both() {
    set_snapshot snapshot;
    ASSERT_NO_FATAL_FAILURE(set_layout::build(dir, GetParam().members, snapshot));
    index_open(index, index_file_names(dir, "PLAIN"));
    plain.index = &index;
    plain.index_dir = dir;
    plain.index_time = text_index_time(index);
    std::string trouble;
    ASSERT_TRUE(set_search_open_named(set, dir, "S", trouble)) << trouble;
    in_set.set = &set;
    in_set.set_name = "S";
    in_set.index_dir = dir;
  }
  void TearDown() override {
    set_search_close(set);
    QuarryFixture::TearDown();
  }
  set_search set;
  quarry_search plain, in_set;
};

TEST_P(quarry_set, shows_a_set_as_one_plain_index_of_its_live_files) {
  ASSERT_NO_FATAL_FAILURE(open_both());
  for (bool any : {false, true}) {
    plain.any = in_set.any = any;
    for (const std::string &field : fields) {
      SCOPED_TRACE(field + (any ? " (any)" : ""));
      quarry_look_up(plain, field, true);
      quarry_look_up(in_set, field, true);
      EXPECT_EQ(in_set.notes, plain.notes);
      EXPECT_EQ(in_set.total_hits, plain.total_hits);
      EXPECT_EQ(rows_of(in_set), rows_of(plain));
      EXPECT_EQ(documents_of(in_set), documents_of(plain));
    }
  }
}

TEST_P(quarry_set, draws_the_list_and_preview_of_the_plain_index) {
  ASSERT_NO_FATAL_FAILURE(open_both());
  auto screen_of = [&](quarry_search &shown) {
    search = shown;
    backend.at_keys.clear();
    keys({KC_DOWN});
    EXPECT_EQ(run("harbour "), quarry_end::done);
    std::vector<std::string> rows;
    for (const screen_shot &s : backend.at_keys) {
      for (int r = 0; r < QUARRY_LIST_ROWS; r++) rows.push_back(list_row(s, r));
      for (int r = 0; r < 5; r++) rows.push_back(preview_row(s, r));
    }
    return rows;
  };
  std::vector<std::string> want = screen_of(plain);
  EXPECT_EQ(screen_of(in_set), want);
}

INSTANTIATE_TEST_SUITE_P(layouts, quarry_set, ::testing::ValuesIn(set_layout::layouts()),
                         [](const auto &info) { return std::string(info.param.name); });

// The last file of an index: its one document is a document of its own
// file, its first of several shares it.
class quarry_last_file : public QuarryFixture {};

TEST_F(quarry_last_file, shares_its_file_only_with_documents_of_its_own) {
  build({{"a.txt", "Harbour one\n###\nharbour two\n"}, {"b.txt", "Harbour alone\n"}});
  quarry_look_up(search, "harbour", false);
  EXPECT_TRUE(quarry_open_document(search, 1).shares_file);
  EXPECT_TRUE(quarry_open_document(search, 2).shares_file);
  EXPECT_FALSE(quarry_open_document(search, 3).shares_file);
  index_close(index);
  build({{"a.txt", "Harbour alone\n"}, {"b.txt", "Harbour one\n###\nharbour two\n"}});
  quarry_look_up(search, "harbour", false);
  EXPECT_FALSE(quarry_open_document(search, 1).shares_file);
  EXPECT_TRUE(quarry_open_document(search, 2).shares_file);
  EXPECT_TRUE(quarry_open_document(search, 3).shares_file);
}

class quarry_set_update : public QuarryFixture {};

TEST_F(quarry_set_update, notes_a_set_updated_after_it_was_opened) {
  set_snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(set_layout::build(dir, {{{"alpha.txt"}}, {{"bravo.txt"}}}, snapshot));
  set_search set;
  std::string trouble;
  ASSERT_TRUE(set_search_open_named(set, dir, "S", trouble)) << trouble;
  search.set = &set;
  search.set_name = "S";
  search.index_dir = dir;
  quarry_look_up(search, "harbour", false);
  EXPECT_EQ(search.notes, std::vector<std::string>{});
  ASSERT_EQ(search.rows.size(), 2u);
  // An update commits: the set shown is the one opened, with a note.
  set_catalogue catalogue;
  ASSERT_TRUE(catalogue.open(dir + "/S.set/" + SET_CATALOGUE_FILE, true, trouble)) << trouble;
  catalogue_change change;
  change.next_member = 3;
  change.marker = set_layout::MARKER;
  ASSERT_TRUE(catalogue.commit(change, trouble)) << trouble;
  quarry_look_up(search, "harbour", false);
  EXPECT_EQ(search.notes, std::vector<std::string>{QUARRY_SET_NEWER});
  EXPECT_EQ(search.rows.size(), 2u);
  quarry_look_up(search, "nowhere", false);
  EXPECT_EQ(search.notes, (std::vector<std::string>{QUARRY_SET_NEWER,
                                                    query_unheld_note("NOWHERE")}));
  set_search_close(set);
}

}  // namespace
