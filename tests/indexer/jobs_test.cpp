// The worker count of a build: what -j and WORDCAT_JOBS take.
#include "indexer/jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(jobs, counts_taken_and_refused) {
  struct count_case {
    const char *text;
    bool taken;
    int jobs;
  };
  const int most = most_build_jobs();
  // The most depends on the machine, so "9" gives 8 where the most is 8 and 9 where it is higher.
  // A number too long for an int is cut to the most, not refused.
  const count_case cases[] = {
      {"1", true, 1},    {"3", true, 3},     {"8", true, 8},  {"9", true, std::min(9, most)},
      {"0008", true, 8}, {"99999999999999", true, most},
      {"0", false, 0},   {"", false, 0},     {"-2", false, 0}, {"+2", false, 0},
      {" 2", false, 0},  {"2 ", false, 0},   {"2x", false, 0}, {"x", false, 0},
  };
  for (const count_case &c : cases) {
    // No taken count is -1, so a parse that reports success without storing a result shows up.
    int jobs = -1;
    EXPECT_EQ(parse_build_jobs(c.text, &jobs), c.taken) << '"' << c.text << '"';
    if (c.taken) {
      EXPECT_EQ(jobs, c.jobs) << c.text;
    }
  }
  EXPECT_FALSE(parse_build_jobs(nullptr, nullptr));
}

TEST(jobs, the_most_is_the_usable_cores_and_never_under_eight) {
  const int cores = usable_build_cores();
  EXPECT_GE(cores, 1);
  EXPECT_EQ(most_build_jobs(), std::max(cores, FEWEST_MOST_BUILD_JOBS));
  int jobs = 0;
  // The most is at least the core count, so this text comes back uncut.
  ASSERT_TRUE(parse_build_jobs(std::to_string(cores).c_str(), &jobs));
  EXPECT_EQ(jobs, cores);
}

TEST(jobs, default_is_the_usable_cores_up_to_the_cap) {
  EXPECT_EQ(default_build_jobs(), std::min(usable_build_cores(), DEFAULT_BUILD_JOBS_CAP));
}

}  // namespace
