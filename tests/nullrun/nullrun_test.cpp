/*
 * Calls nullrun_main with no arguments, with three arguments and with a null vector, expecting 0
 * each time.
 */
#include "nullrun/nullrun.h"

#include <gtest/gtest.h>

TEST(Nullrun, IgnoresEveryArgument) {
  char prog[] = "nullrun", a[] = "-x", b[] = "--help", c[] = "";
  char *none[] = {prog, nullptr};
  char *many[] = {prog, a, b, c, nullptr};
  EXPECT_EQ(nullrun_main(1, none), 0);
  EXPECT_EQ(nullrun_main(4, many), 0);
  EXPECT_EQ(nullrun_main(0, nullptr), 0);
}
