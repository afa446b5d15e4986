// The first document and run of each listed file, known in list order
// whatever order the files tell their counts in.
#include "indexer/first_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct told {
  size_t file;
  int32_t documents, runs;
};

struct order_case {
  const char *name;
  std::vector<told> tells;  // in the order the files tell
  // after each tell, the files made known by it (as "file:document/run")
  std::vector<std::vector<std::string>> known;
};

const order_case order_cases[] = {
    {"in_list_order",
     {{0, 2, 1}, {1, 1, 3}, {2, 5, 1}},
     {{"1:12/8"}, {"2:13/11"}, {"3:18/12"}}},
    {"a_later_file_first_waits_for_the_earlier",
     {{2, 5, 1}, {1, 1, 3}, {0, 2, 1}},
     {{}, {}, {"1:12/8", "2:13/11", "3:18/12"}}},
    {"a_gap_closed_in_the_middle",
     {{1, 1, 3}, {0, 2, 1}, {3, 4, 4}, {2, 5, 1}},
     {{}, {"1:12/8", "2:13/11"}, {}, {"3:18/12", "4:22/16"}}},
};

class first_numbers_order : public ::testing::TestWithParam<order_case> {};

TEST_P(first_numbers_order, numbers_become_known_in_list_order) {
  const order_case &c = GetParam();
  first_numbers numbers({10, 7});
  EXPECT_EQ(numbers.frontier(), 0u);
  EXPECT_EQ(numbers.frontier_numbers().document, 10);
  EXPECT_EQ(numbers.frontier_numbers().run, 7);
  for (size_t i = 0; i < c.tells.size(); ++i) {
    std::vector<std::string> made;
    const told &t = c.tells[i];
    numbers.tell(t.file, t.documents, t.runs, [&](size_t file, file_numbers first) {
      made.push_back(std::to_string(file) + ":" + std::to_string(first.document) + "/" +
                     std::to_string(first.run));
    });
    EXPECT_EQ(made, c.known[i]) << "tell " << i;
    if (!made.empty()) {
      EXPECT_EQ(std::to_string(numbers.frontier()), made.back().substr(0, made.back().find(':')));
    }
  }
  EXPECT_TRUE(numbers.known(numbers.frontier()));
  EXPECT_FALSE(numbers.known(numbers.frontier() + 1));
}

INSTANTIATE_TEST_SUITE_P(first_numbers, first_numbers_order, ::testing::ValuesIn(order_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
