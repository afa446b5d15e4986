// The window kit's own state, shared by its source files (kit.cpp: windows
// and drawing; kit_form.cpp: the entry form; kit_screen.cpp: keys, cursor,
// screen copies, clock and the backend). Nothing outside ui/kit/
// includes this header.
#pragma once

#include "ui/kit/backend.h"
#include "ui/kit/kit.h"

#include <cstdint>

constexpr uint8_t KIT_BLANK = ' ';
constexpr uint8_t KIT_DEFAULT_ATTR = 7;  // light grey on black

// One open window. Its cells cover rows top..bottom and columns left..right,
// the border included; cells[(r - top) * width + (c - left)].
struct kit_window {
  window_handle handle;
  int top, left, bottom, right;
  int border;                   // BORDER_SINGLE, BORDER_DOUBLE or BORDER_NONE
  uint8_t border_attr;
  uint8_t text_attr;
  bool shadowed;                // window_shadow was called
  uint8_t shadow_attr;
  int cursor_row, cursor_col;   // window cursor, inside coordinates
  bool wrap_pending;            // printf filled the last column of a row
  int opened_cursor_row;        // screen cursor when the window was opened
  int opened_cursor_col;
  kit_cell *cells;              // owned; (bottom - top + 1) x (right - left + 1)
};

// One field of the entry form.
struct kit_form_field {
  int row, col;                 // window coordinates of its first position
  int width;                    // template length
  char *buffer;                 // the caller's, width + 1 bytes
  char templ[KIT_COLS + 1];     // copy of the template
};

struct kit_form {
  window_handle window;         // the window the form belongs to (0: none)
  uint8_t idle_attr, edit_attr;
  int count;                    // fields in use
  kit_form_field fields[KIT_FORM_MAX_FIELDS];
  form_key_routine routine;     // nullptr: key_get
  kit_form *outer;              // while it runs: the running form it runs in
};

// The kit's process-wide state.
struct kit_state {
  kit_backend *backend;             // not owned; nullptr: nothing shown
  int rows, cols;                   // the screen's size now (at most KIT_MAX_*)
  bool resized;                     // the size changed since kit_take_resize
  kit_grid desktop;                 // what lies beneath every window, rows x cols
  kit_grid grid;                    // the screen: desktop + windows, rows x cols
  kit_window windows[KIT_MAX_WINDOWS];   // stack; [count - 1] active, front
  int count;
  window_handle next_handle;        // handle of the next window opened
  int cursor_row, cursor_col;       // screen cursor
  bool cursor_visible;
  bool changed;                     // grid or cursor changed since present
  int allocations_before_failure;   // -1: no failure planned
  kit_form form;                    // the form begun last
  kit_form *running;                // the innermost form running; nullptr: none
};

extern kit_state kit;

// Resets everything but the backend pointer (windows' cells freed).
void kit_reset_state();
// The window with HANDLE, nullptr when none is open.
kit_window *kit_find_window(window_handle handle);
// The active (front) window, nullptr when none.
kit_window *kit_front();
// Width and height of the inside, and its first screen row and column.
int kit_inside_rows(const kit_window &w);
int kit_inside_cols(const kit_window &w);
int kit_inside_top(const kit_window &w);
int kit_inside_left(const kit_window &w);
// Writes CELL at inside ROW, COL of W (ignored outside) and on the screen
// when W is in front (otherwise the screen is composed again).
void kit_window_put(kit_window &w, int row, int col, kit_cell cell);
// Rebuilds the grid from the desktop and the windows in stack order.
void kit_compose();
// Moves the screen cursor to W's window cursor.
void kit_follow_cursor(const kit_window &w);
// Counts one allocation against a planned failure: false when it must fail.
bool kit_allocation_allowed();
// Shows the grid through the backend when anything changed.
void kit_present();
// Takes the backend's size now (clamped to KIT_MIN_* .. KIT_MAX_*); with no
// backend, the first design's. A change blanks the desktop where the screen
// grew, composes the screen again, keeps the cursor on it and sets resized.
void kit_take_backend_size();
