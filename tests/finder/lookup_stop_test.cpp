// A look-up asks its stop test while it reads many entries, and ends at
// once by lookup_stopped when the test says so; without a test, or with
// one that never says so, it finds what it always finds.
#include "finder/lookup.h"
#include "tests/finder/finder_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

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

}  // namespace
