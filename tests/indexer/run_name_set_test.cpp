// The run names a build created, held as bits of their counter: every name
// of the counter's form stands for itself alone, and any other name is kept
// whole.
#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/run_name_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(run_name_set, each_name_stands_for_itself_alone) {
  // Names that differ in one place only: the digits, their case, the
  // letters, a directory, the number's range, the digits' count.
  const std::vector<std::string> names = {
      "00000000.AAA", "00000001.AAA", "0000ffff.AAA", "00000000.BBB",  "0000000a.AAA",
      "0000000A.AAA", "X\\00000000.AAA", "00010000.AAA", "0000000.AAA", "000000000.AAA",
      "log.000",      "00000000.AAA.tmp", "ffffffff.AAA", "",           "00000000.",
  };
  run_name_set set;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_FALSE(set.contains(names[i])) << names[i];
    EXPECT_TRUE(set.insert(names[i])) << names[i];
    EXPECT_FALSE(set.insert(names[i])) << names[i];
    for (size_t j = 0; j < names.size(); ++j)
      EXPECT_EQ(set.contains(names[j]), j <= i) << names[i] << " then " << names[j];
  }
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(set.erase(names[i])) << names[i];
    EXPECT_FALSE(set.erase(names[i])) << names[i];
    for (size_t j = 0; j < names.size(); ++j)
      EXPECT_EQ(set.contains(names[j]), j > i) << names[i] << " then " << names[j];
  }
}

TEST(run_name_set, every_number_of_the_counter) {
  run_name_set set;
  char name[16];
  for (unsigned n = 0; n < 65536; n += 3) {
    std::snprintf(name, sizeof name, "%08x.AAA", n);
    set.insert(name);
  }
  for (unsigned n = 0; n < 65536; ++n) {
    std::snprintf(name, sizeof name, "%08x.AAA", n);
    ASSERT_EQ(set.contains(name), n % 3 == 0) << name;
  }
  set.clear();
  EXPECT_FALSE(set.contains("00000000.AAA"));
}

TEST(run_name_set, the_builds_own_runs) {
  build_state_reset();
  note_run_file("00000002.AAA");
  EXPECT_TRUE(is_run_file_of_build("00000002.AAA"));
  EXPECT_FALSE(is_run_file_of_build("00000002.BBB"));
  EXPECT_TRUE(forget_run_file("00000002.AAA"));
  EXPECT_FALSE(forget_run_file("00000002.AAA"));
  note_run_file("00000003.AAA");
  build_state_reset();
  EXPECT_FALSE(is_run_file_of_build("00000003.AAA"));
}

}  // namespace
