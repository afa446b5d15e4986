// The worker count of a build: what -j and WORDCAT_JOBS take.
#include "indexer/jobs.h"

#include <gtest/gtest.h>

namespace {

// A row that expects refusal leaves the stored count unchecked, since the parser promises nothing
// about it here. Counts above the cap are taken and lowered: "9" and the fourteen-digit text both
// give MAX_BUILD_JOBS.
TEST(jobs, counts_taken_and_refused) {
  struct count_case {
    const char *text;
    bool taken;
    int jobs;
  };
  const count_case cases[] = {
      {"1", true, 1},    {"3", true, 3},     {"8", true, 8},  {"9", true, MAX_BUILD_JOBS},
      {"0008", true, 8}, {"99999999999999", true, MAX_BUILD_JOBS},
      {"0", false, 0},   {"", false, 0},     {"-2", false, 0}, {"+2", false, 0},
      {" 2", false, 0},  {"2 ", false, 0},   {"2x", false, 0}, {"x", false, 0},
  };
  for (const count_case &c : cases) {
    int jobs = -1;
    EXPECT_EQ(parse_build_jobs(c.text, &jobs), c.taken) << '"' << c.text << '"';
    if (c.taken) {
      EXPECT_EQ(jobs, c.jobs) << c.text;
    }
  }
  EXPECT_FALSE(parse_build_jobs(nullptr, nullptr));
}

// The core count differs between machines, so just the bounds can be checked.
TEST(jobs, default_is_the_usable_cores_at_most_eight) {
  int jobs = default_build_jobs();
  EXPECT_GE(jobs, 1);
  EXPECT_LE(jobs, MAX_BUILD_JOBS);
}

}  // namespace
