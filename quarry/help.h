// The key list of quarry's screens (? or F1 in the list, F1 or h in a
// document): a box over the screen that names every key, closed by any
// key; the screen beneath comes back as it was.
//
// State: none.
#pragma once

#include <cstddef>

// One row of the box: the keys, and what they do.
struct quarry_help_row {
  const char *keys;
  const char *action;
};

// Shows TITLE and the COUNT ROWS in a box until a key comes (that key is
// used up). Rows beyond what the screen holds are left out.
void quarry_show_keys(const char *title, const quarry_help_row *rows, size_t count);
