// The browser's entry: `browse_file` saves the screen and cursor, opens the
// file in the view (view.h), lays out its three windows (the search status,
// the key legend with the line status, the page), runs the key loop over
// the view until Esc and puts the screen back.
//
// State kept here: the saved screen copy and cursor position, the window
// handles (`browse_windows`, handed to the view) and the legend list with
// its groups.
#pragma once

#include "ui/kit/kit.h"

#include <cstdint>

// How a browse ended.
enum browse_result {
  BROWSE_DONE,        // Esc
  BROWSE_NOT_FOUND,   // the file could not be opened ("file not found")
  BROWSE_READ_ERROR,  // a read error while indexing
};

constexpr int BROWSE_EXIT_DONE = 0;          // after Esc
constexpr int BROWSE_EXIT_FAILED = 1;        // "file not found", a read error
constexpr int BROWSE_EXIT_SYSTEM_ERROR = 99; // no memory for the screen copy

// The three windows of the layout, opened in this order by browse_file.
struct browse_window_set {
  window_handle status_window;  // the last row (24 at 80x25), columns 0-65: search progress
  window_handle legend_window;  // the last two rows (23-24): key legend, line status
  window_handle view_window;    // the rows above (0-22), single border: the page
};
extern browse_window_set browse_windows;

// Remembers the cursor position and takes a copy of the whole screen; with
// no memory for the copy, shows "System Error, browser cannot proceed" and
// ends the program with status 99.
void save_screen_state();
// Puts the copy back (and frees it), moves the cursor back and shows it with
// its normal shape.
void restore_screen_state();

// The source of a file that is still being written (standard input's
// copy), kept a bounded distance ahead of what has been viewed.
struct browse_feed {
  // The page has shown the file up to byte OFFSET (where its last line
  // ends); the source may run on ahead of it.
  void (*viewed)(int64_t offset) = nullptr;
  // More of the file is still to come.
  bool (*goes_on)() = nullptr;
};

// What the command line asks beyond the file; the default is `browse FILE`.
struct browse_settings {
  int start_line = 0;              // +N: line N at the top of the first page; 0: line 1
  const char *pattern = nullptr;   // -p TEXT: opens at its first hit (from the first page's top)
  bool utf8 = false;               // -u
  int tab_width = 0;               // -t N
  bool all_lines = false;          // -a
  int fd = -1;                     // a descriptor to browse instead of PATH (standard input's copy)
  bool grows = false;              // FD is still being written: what comes is taken in at every key
  const browse_feed *feed = nullptr;  // with GROWS: told after every key how far the page came
};

// Browses the file at PATH (or SETTINGS.fd) until Esc or q. With a feed,
// a page that shows the last line taken in while more is to come carries
// the note "More input is coming: End shows the latest lines" on the
// bottom row until the next key. Returns
// BROWSE_DONE after Esc, BROWSE_NOT_FOUND when it cannot be opened as a
// regular readable file (after the "file not found" box), BROWSE_READ_ERROR
// after a read error while indexing; the screen and cursor are restored in
// every case.
browse_result browse_file(const char *path, const browse_settings &settings = {});
// The exit status for RESULT.
int browse_exit_status(browse_result result);
