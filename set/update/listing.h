// The list an update reads: its paths, what is left out of them and why,
// and the stat of each file taken in.
//
// State: none.
#pragma once

#include "set/update/plan.h"

#include <cstdint>
#include <string>
#include <vector>

// Paths of one kind that were left out: how many, the first few.
struct left_out {
  int64_t count = 0;
  std::vector<std::string> first;
  void add(const std::string &path);
};

struct listing {
  std::vector<listed_file> files;  // in list order, each path once
  left_out unusable;   // a blank, control character or line end in the path
  left_out dot_slash;  // beginning with "./"
  left_out missing;    // stat finds nothing
  left_out irregular;  // no regular file
  left_out twice;      // listed more than once (taken once)
};

// The paths of the list's bytes BYTES: lines (CR LF or LF), or NUL-ended
// pieces when BYTES holds a NUL. Empty pieces are none.
std::vector<std::string> list_paths(const std::string &bytes);

// Whether PATH can stand in a member's list (no byte below 33 nor 127).
bool path_fits_member_list(const std::string &path);

// Reads the list file LIST. False when it cannot be read.
bool read_listing(const std::string &list, listing &out);

// The stat of PATH into FILE (size, mtime in ns, device, inode); false
// when there is none or it is no regular file (IRREGULAR then true).
bool stat_listed(const std::string &path, listed_file &file, bool &irregular);
