// The progress line's text and which report lines each console level shows.
#include "indexer/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct text_case {
  const char *name;
  progress_totals totals;
  const char *text;
};

[[maybe_unused]] void PrintTo(const text_case &c, std::ostream *os) { *os << c.name; }

// A megabyte is 1000000 bytes here. In the second row 25 MB in 5 seconds gives 5.0 MB/s, and the
// other 75 MB need 15 seconds. In the third, 99999 seconds are left, which is 27:46:39. When more
// was read than listed the time left stays at 0:00, and a merge pass drops rate and time
// altogether.
const text_case text_cases[] = {
    {"no_rate_in_the_first_tenth_of_a_second", {0, 40, 1000000, 120000000, 0.05, 0, 0, 0, 0},
     "files 0/40  1.0 of 120.0 MB  -- MB/s  --:-- left"},
    {"rate_and_time_left", {12, 40, 25000000, 100000000, 5.0, 0, 0, 0, 0},
     "files 12/40  25.0 of 100.0 MB  5.0 MB/s  0:15 left"},
    {"hours_left", {1, 9, 1000000, 100000000000, 1.0, 0, 0, 0, 0},
     "files 1/9  1.0 of 100000.0 MB  1.0 MB/s  27:46:39 left"},
    {"more_read_than_listed", {3, 3, 2000000, 1000000, 2.0, 0, 0, 0, 0},
     "files 3/3  2.0 of 1.0 MB  1.0 MB/s  0:00 left"},
    {"merge_pass", {40, 40, 120000000, 120000000, 9.0, 1, 3, 7, 12},
     "files 40/40  120.0 MB  merge pass 1 of 3, group 7 of 12"},
};

class progress_text_test : public ::testing::TestWithParam<text_case> {};

// progress_text returns the text it built, so the contents are compared, not the pointers.
TEST_P(progress_text_test, reads_as_shown) {
  char buffer[160];
  EXPECT_STREQ(progress_text(GetParam().totals, buffer, sizeof buffer), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(texts, progress_text_test, ::testing::ValuesIn(text_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(console_level_test, each_level_shows_its_reports) {
  struct level_case {
    console_level level;
    bool summary, steps, error, count, note;
  };
  // Report 100 is shown at every level, 102 is dropped at errors, and 103 appears at full only.
  const level_case cases[] = {
      {console_level::full, true, true, true, true, true},
      {console_level::summary, true, false, true, true, false},
      {console_level::errors, false, false, true, false, false},
  };
  for (const auto &c : cases) {
    console_set_level(c.level);
    EXPECT_EQ(console_shows_summary(), c.summary);
    EXPECT_EQ(console_shows_steps(), c.steps);
    EXPECT_EQ(console_shows_report(100), c.error);
    EXPECT_EQ(console_shows_report(102), c.count);
    EXPECT_EQ(console_shows_report(103), c.note);
  }
  // The level outlives the test, so it is put back for those that follow in the same process.
  console_reset();
  EXPECT_EQ(console_get_level(), console_level::full);
}

}  // namespace
