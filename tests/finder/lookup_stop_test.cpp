// A look-up asks its stop test while it reads many entries, and ends at
// once by lookup_stopped when the test says so; without a test, or with
// one that never says so, it finds what it always finds.
#include "finder/lookup.h"
#include "tests/finder/finder_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using finder_test::entry;

class lookup_stop : public finder_test::scratch_test {
 protected:
  void SetUp() override {
    // 1,000 entries of one prefix, each in document 1.
    std::vector<entry> entries;
    char word[16];
    for (int i = 0; i < 1000; i++) {
      std::snprintf(word, sizeof word, "LIC%04d", i);
      entries.push_back({word, {0x10000u + static_cast<uint32_t>(i)}});
    }
    write_index("IDX", entries, {finder_test::title_record("a text", 0)},
                finder_test::table_line(1, "a.txt"));
    index_open(index_, index_file_names(dir_, "IDX"));
  }
  void TearDown() override { index_close(index_); }

  lookup_result run(const std::function<bool()> &stop) {
    return lookup_run_terms(index_, {{lookup_cut("lic*")}}, lookup_mode::all,
                            lookup_naming::none, stop);
  }

  index_set index_;
};

TEST_F(lookup_stop, a_stop_ends_the_look_up) {
  int asked = 0;
  EXPECT_THROW(run([&] { return ++asked == 2; }), lookup_stopped);
  EXPECT_EQ(asked, 2);
}

TEST_F(lookup_stop, without_a_stop_every_hit_is_found) {
  int asked = 0;
  lookup_result asking = run([&] { return ++asked < 0; });
  EXPECT_GT(asked, 0);
  lookup_result plain = run({});
  ASSERT_EQ(plain.documents.size(), 1u);
  EXPECT_EQ(plain.documents[0].hits.size(), 1000u);
  EXPECT_EQ(asking.documents[0].hits, plain.documents[0].hits);
}

// Naming the documents (lookup_naming::all, which quarry's path: words
// ask for) is asked about too: one entry found in 600 documents.
TEST_F(lookup_stop, naming_many_documents_asks_the_stop) {
  std::vector<uint32_t> postings;
  std::vector<std::string> records;
  std::string table;  // a text file for each
  for (uint32_t d = 1; d <= 600; d++) {
    postings.push_back(d << 16);
    records.push_back(finder_test::title_record("a text", 0));
    table += finder_test::table_line(d, "t" + std::to_string(d) + ".txt");
  }
  write_index("MANY", {{"LIC", postings}}, records, table);
  index_set many;
  index_open(many, index_file_names(dir_, "MANY"));
  auto look_up = [&](lookup_naming naming, const std::function<bool()> &stop) {
    return lookup_run_terms(many, {{lookup_cut("lic")}}, lookup_mode::all, naming, stop);
  };
  int asked = 0;
  EXPECT_EQ(look_up(lookup_naming::none, [&] { return ++asked < 0; }).documents.size(), 600u);
  EXPECT_EQ(asked, 0);  // too few entries and hits to be asked
  EXPECT_EQ(look_up(lookup_naming::all, [&] { return ++asked < 0; }).documents.size(), 600u);
  EXPECT_GT(asked, 0);
  EXPECT_THROW(look_up(lookup_naming::all, [] { return true; }), lookup_stopped);
  index_close(many);
}

}  // namespace
