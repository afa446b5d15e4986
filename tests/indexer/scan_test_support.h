// The scanner, splitter, noise and title tests use the builder's common
// fixture under the names they were written with.
#pragma once

#include "tests/indexer/build_test_support.h"

namespace scan_test {

using work_dir_test = build_test::work_dir;
using build_test::console_to_stderr;

}  // namespace scan_test
