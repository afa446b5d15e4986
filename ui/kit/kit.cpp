// Windows and drawing: the window stack, borders, shadows, printing, titles
// and scrolling, and the composition of the screen from the desktop and the
// windows.
#include "ui/kit/kit.h"

#include "ui/kit/kit_internal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Box-line character bytes of one border type, in the screen's code page.
struct border_lines {
  uint8_t horizontal, vertical;
  uint8_t top_left, top_right, bottom_left, bottom_right;
};
// Both tables hold code page 437 bytes, the same set that kit_cell::ch carries; the order of the
// values follows the struct's fields.
constexpr border_lines SINGLE_LINES = {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9};
constexpr border_lines DOUBLE_LINES = {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC};

constexpr int TITLE_INSET = 2;   // columns between a corner and a placed title
constexpr int SHADOW_WIDTH = 2;  // columns of shadow right of a window

int window_width(const kit_window &w) { return w.right - w.left + 1; }

// Row-major lookup by screen coordinates into the window's own storage, with no range check. For a
// window over columns 2-30 (width 29) with its top at row 2, screen cell 3,5 is index 1 * 29 + 3 =
// 32.
kit_cell &window_cell(kit_window &w, int row, int col) {
  return w.cells[(row - w.top) * window_width(w) + (col - w.left)];
}

// Writes CELL at screen ROW, COL, which lie within W's rectangle.
void put_screen(kit_window &w, int row, int col, kit_cell cell) {
  // The window's own cell is written first in both cases, as kit_compose rebuilds the screen from
  // these cells and would otherwise lose the change.
  window_cell(w, row, col) = cell;
  if (&w == kit_front()) {
    // Nothing lies over the front window and its shadow falls outside its rectangle, so one cell
    // of the grid can be set directly.
    if (row < kit.rows && col < kit.cols) kit.grid[row][col] = cell;  // a window past a shrunk edge
    kit.changed = true;
  } else {
    // A window further back may be covered or shadowed at this cell, so the whole screen is
    // composed again, once for each cell written.
    kit_compose();
  }
}

bool inside(const kit_window &w, int row, int col) {
  return row >= 0 && row < kit_inside_rows(w) && col >= 0 && col < kit_inside_cols(w);
}

// Returns a copy of the whole cell, including the wide part, so a Unicode character survives being
// moved or recoloured. ROW and COL must lie inside.
kit_cell inside_cell(kit_window &w, int row, int col) {
  return window_cell(w, kit_inside_top(w) + row, kit_inside_left(w) + col);
}

void blank_row(kit_window &w, int row) {
  for (int c = 0; c < kit_inside_cols(w); ++c) kit_window_put(w, row, c, {KIT_BLANK, w.text_attr});
}

// Moves every cell of row FROM to row TO (inside coordinates).
void copy_row(kit_window &w, int from, int to) {
  for (int c = 0; c < kit_inside_cols(w); ++c) kit_window_put(w, to, c, inside_cell(w, from, c));
}

// Opens a blank row at ROW: with UP the rows above it move and those below stay, otherwise the
// reverse. With UP and ROW 2 of five rows, row 1 goes to 0, row 2 to 1, row 2 is blanked, and rows
// 3 and 4 are untouched.
void scroll_rows(kit_window &w, int row, bool up) {
  if (up) {
    // Ascending order reads each row before it is overwritten; the downward case runs from the
    // last row for the same reason. The other direction would repeat one row throughout.
    for (int r = 0; r < row; ++r) copy_row(w, r + 1, r);
  } else {
    for (int r = kit_inside_rows(w) - 1; r > row; --r) copy_row(w, r - 1, r);
  }
  blank_row(w, row);
}

// Writes TEXT on border row ROW of W from screen column START, cut before
// the right corner.
void border_write(kit_window &w, int row, int start, const char *text, uint8_t attr) {
  // START must already be right of the left corner, which both callers see to; only the right end
  // is cut here.
  for (int c = start; *text != '\0' && c < w.right; ++c, ++text) {
    put_screen(w, row, c, {static_cast<uint8_t>(*text), attr});
  }
}

bool valid_geometry(int top, int left, int bottom, int right, int border) {
  if (border != BORDER_SINGLE && border != BORDER_DOUBLE && border != BORDER_NONE) return false;
  // Checked against the screen's size at the time of the call. A later shrink can leave an open
  // window partly past the edge, so drawing code has to clip to the screen itself.
  if (top < 0 || left < 0 || bottom >= kit.rows || right >= kit.cols) return false;
  int frame = border == BORDER_NONE ? 0 : 2;
  // With a border the difference must be at least 2: rows 4 to 6 leave one inside row, rows 4 to 5
  // leave none.
  return bottom - top >= frame && right - left >= frame;
}

// Hands out handles in rising order, starting again at 1 after the largest value and passing over
// those still open. The search ends because at most KIT_MAX_WINDOWS handles are in use. A value of
// 0 or below is turned into 1, keeping 0 free for "no window".
window_handle unused_handle() {
  constexpr window_handle LAST = std::numeric_limits<window_handle>::max();
  window_handle h = kit.next_handle;
  while (h <= 0 || kit_find_window(h) != nullptr) h = (h <= 0 || h == LAST) ? 1 : h + 1;
  kit.next_handle = h == LAST ? 1 : h + 1;
  return h;
}

// Fills every cell of W's storage, which comes uninitialised from new, then lays the border over
// it. It does not touch the screen: the caller composes afterwards.
void draw_frame(kit_window &w) {
  for (int r = w.top; r <= w.bottom; ++r) {
    for (int c = w.left; c <= w.right; ++c) window_cell(w, r, c) = {KIT_BLANK, w.text_attr};
  }
  if (w.border == BORDER_NONE) return;
  const border_lines &lines = w.border == BORDER_DOUBLE ? DOUBLE_LINES : SINGLE_LINES;
  for (int c = w.left + 1; c < w.right; ++c) {
    window_cell(w, w.top, c) = {lines.horizontal, w.border_attr};
    window_cell(w, w.bottom, c) = {lines.horizontal, w.border_attr};
  }
  for (int r = w.top + 1; r < w.bottom; ++r) {
    window_cell(w, r, w.left) = {lines.vertical, w.border_attr};
    window_cell(w, r, w.right) = {lines.vertical, w.border_attr};
  }
  window_cell(w, w.top, w.left) = {lines.top_left, w.border_attr};
  window_cell(w, w.top, w.right) = {lines.top_right, w.border_attr};
  window_cell(w, w.bottom, w.left) = {lines.bottom_left, w.border_attr};
  window_cell(w, w.bottom, w.right) = {lines.bottom_right, w.border_attr};
}

// Changes the composed grid only, never a window's cells, so a shadow leaves no trace once the
// screen is composed without it.
void recolour(int row, int col, uint8_t attr) {
  if (row >= 0 && row < kit.rows && col >= 0 && col < kit.cols) kit.grid[row][col].attr = attr;
}

}  // namespace

// ---- shared helpers ---------------------------------------------------------

kit_window *kit_find_window(window_handle handle) {
  for (int i = 0; i < kit.count; ++i) {
    if (kit.windows[i].handle == handle) return &kit.windows[i];
  }
  return nullptr;
}

// The stack's last used slot is the front window.
kit_window *kit_front() { return kit.count > 0 ? &kit.windows[kit.count - 1] : nullptr; }

// For a bordered window over rows 2 to 6 this is 5 - 2 = 3.
int kit_inside_rows(const kit_window &w) {
  return w.bottom - w.top + 1 - (w.border == BORDER_NONE ? 0 : 2);
}
int kit_inside_cols(const kit_window &w) {
  return w.right - w.left + 1 - (w.border == BORDER_NONE ? 0 : 2);
}
int kit_inside_top(const kit_window &w) { return w.top + (w.border == BORDER_NONE ? 0 : 1); }
int kit_inside_left(const kit_window &w) { return w.left + (w.border == BORDER_NONE ? 0 : 1); }

// Takes inside coordinates and silently drops a cell outside, so a border cannot be overwritten
// through here.
void kit_window_put(kit_window &w, int row, int col, kit_cell cell) {
  if (!inside(w, row, col)) return;
  put_screen(w, kit_inside_top(w) + row, kit_inside_left(w) + col, cell);
}

// Rebuilds the grid from the bottom up: desktop, then each window followed by its own shadow. That
// order lets a shadow fall on the windows below, while a window higher in the stack covers it.
void kit_compose() {
  kit.grid = kit.desktop;
  for (int i = 0; i < kit.count; ++i) {
    kit_window &w = kit.windows[i];
    // A window the screen shrank under shows the part still on the screen.
    for (int r = w.top; r <= std::min(w.bottom, kit.rows - 1); ++r) {
      for (int c = w.left; c <= std::min(w.right, kit.cols - 1); ++c) kit.grid[r][c] = window_cell(w, r, c);
    }
    if (!w.shadowed) continue;
    // For a window over rows 9-13 and columns 32-51, this loop takes columns 52-53 of rows 10-14
    // and the next takes row 14 from column 34 to 53. The corner they share is set twice to the
    // same attribute, which does no harm.
    for (int r = w.top + 1; r <= w.bottom + 1; ++r) {
      for (int c = w.right + 1; c <= w.right + SHADOW_WIDTH; ++c) recolour(r, c, w.shadow_attr);
    }
    for (int c = w.left + SHADOW_WIDTH; c <= w.right + SHADOW_WIDTH; ++c) {
      recolour(w.bottom + 1, c, w.shadow_attr);
    }
  }
  kit.changed = true;
}

// Turns the window's inside cursor into screen coordinates. A window that is not in front keeps
// its cursor to itself until it is activated or uncovered.
void kit_follow_cursor(const kit_window &w) {
  if (&w != kit_front()) return;
  kit.cursor_row = kit_inside_top(w) + w.cursor_row;
  kit.cursor_col = kit_inside_left(w) + w.cursor_col;
  kit.changed = true;
}

// ---- windows ------------------------------------------------------------

window_handle window_open(int top, int left, int bottom, int right, int border,
                          uint8_t border_attr, uint8_t text_attr) {
  if (!valid_geometry(top, left, bottom, right, border)) return 0;
  // Every refusal comes before the stack is touched, so a failed open leaves windows, cursor and
  // screen as they were.
  if (kit.count == KIT_MAX_WINDOWS || !kit_allocation_allowed()) return 0;
  int cells = (bottom - top + 1) * (right - left + 1);
  kit_cell *storage = new (std::nothrow) kit_cell[cells];
  if (storage == nullptr) return 0;

  kit_window &w = kit.windows[kit.count];
  w = kit_window{};
  // The slot is not yet counted, so the handle search looks only at the windows already open.
  w.handle = unused_handle();
  w.top = top;
  w.left = left;
  w.bottom = bottom;
  w.right = right;
  w.border = border;
  w.border_attr = border_attr;
  w.text_attr = text_attr;
  // Must be taken before kit_follow_cursor moves the screen cursor; window_close puts it back when
  // no window is left.
  w.opened_cursor_row = kit.cursor_row;
  w.opened_cursor_col = kit.cursor_col;
  w.cells = storage;
  draw_frame(w);
  // The window has to be counted before the next two calls, since kit_compose and kit_front see
  // only counted slots.
  ++kit.count;
  kit_compose();
  kit_follow_cursor(w);
  return w.handle;
}

int window_reshape(window_handle handle, int top, int left, int bottom, int right) {
  kit_window *w = kit_find_window(handle);
  // The window's own border type is used for the check, because reshaping keeps it.
  if (w == nullptr || !valid_geometry(top, left, bottom, right, w->border)) return -1;
  if (!kit_allocation_allowed()) return -1;
  kit_cell *storage = new (std::nothrow) kit_cell[(bottom - top + 1) * (right - left + 1)];
  if (storage == nullptr) return -1;
  // The old cells are freed only once the new ones are in hand, so running out of memory leaves
  // the window intact.
  delete[] w->cells;
  w->cells = storage;
  w->top = top;
  w->left = left;
  w->bottom = bottom;
  w->right = right;
  w->cursor_row = 0;
  w->cursor_col = 0;
  // A wrap left over from the old width would push the next printed character down to row 1.
  w->wrap_pending = false;
  draw_frame(*w);
  kit_compose();
  kit_follow_cursor(*w);
  return 0;
}

int window_close() {
  kit_window *w = kit_front();
  if (w == nullptr) return -1;
  // Read now, as the slot is cleared before these are needed.
  int row = w->opened_cursor_row, col = w->opened_cursor_col;
  // Forms refer to their window by handle. Zeroing it in the current form and in every running
  // form, from the innermost outwards, keeps them from acting on a later window that is given the
  // same number.
  if (kit.form.window == w->handle) kit.form.window = 0;
  for (kit_form *f = kit.running; f != nullptr; f = f->outer)
    if (f->window == w->handle) f->window = 0;
  delete[] w->cells;
  *w = kit_window{};
  --kit.count;
  kit_compose();
  if (kit_window *below = kit_front()) {
    kit_follow_cursor(*below);
  } else {
    kit.cursor_row = row;
    kit.cursor_col = col;
  }
  return 0;
}

int window_shadow(uint8_t attr) {
  kit_window *w = kit_front();
  if (w == nullptr) return -1;
  w->shadowed = true;
  w->shadow_attr = attr;
  kit_compose();
  return 0;
}

int window_activate(window_handle handle) {
  kit_window *w = kit_find_window(handle);
  if (w == nullptr) return -1;
  int index = static_cast<int>(w - kit.windows);
  // The entry is moved together with its cells pointer; nothing is allocated or freed. With
  // handles 1, 2, 3 on the stack, activating 1 gives 2, 3, 1.
  kit_window moving = *w;
  for (int i = index; i + 1 < kit.count; ++i) kit.windows[i] = kit.windows[i + 1];
  kit.windows[kit.count - 1] = moving;
  kit_compose();
  // W still points at the old slot, which may now hold another window, so the moved one is
  // addressed by its new place.
  kit_follow_cursor(kit.windows[kit.count - 1]);
  return 0;
}

window_handle window_active() {
  kit_window *w = kit_front();
  return w != nullptr ? w->handle : 0;
}

uint8_t window_text_attr() {
  kit_window *w = kit_front();
  return w != nullptr ? w->text_attr : 0;
}

int window_goto(int row, int col) {
  kit_window *w = kit_front();
  if (w == nullptr || !inside(*w, row, col)) return -1;
  w->cursor_row = row;
  w->cursor_col = col;
  // Without this, a wrap still due from a full row would carry the next printed character away
  // from the requested position.
  w->wrap_pending = false;
  kit_follow_cursor(*w);
  return 0;
}

int window_print_at(int row, int col, uint8_t attr, const char *text) {
  kit_window *w = kit_front();
  if (w == nullptr || text == nullptr || !inside(*w, row, col)) return -1;
  // Each byte takes one cell; a newline here is drawn as a character, not obeyed.
  for (int c = col; *text != '\0' && c < kit_inside_cols(*w); ++c, ++text) {
    kit_window_put(*w, row, c, {static_cast<uint8_t>(*text), attr});
  }
  return 0;
}

int window_put_char(int row, int col, uint8_t attr, char ch) {
  kit_window *w = kit_front();
  if (w == nullptr || !inside(*w, row, col)) return -1;
  kit_window_put(*w, row, col, {static_cast<uint8_t>(ch), attr});
  return 0;
}

int window_put_wide(int row, int col, uint8_t attr, uint32_t code, bool double_width) {
  constexpr uint32_t FIRST_WIDE = 0x80, LAST_WIDE = 0x10FFFF;
  kit_window *w = kit_front();
  if (w == nullptr || !inside(*w, row, col) || code < FIRST_WIDE || code > LAST_WIDE) return -1;
  // The code point is split over two fields: 0x20AC gives low byte 0xAC and 0x8000 + 0x20 =
  // 0x8020. The largest, 0x10FFFF, shifts down to 0x10FF and so stays clear of the flag bits.
  const uint8_t low = static_cast<uint8_t>(code & 0xFF);
  const auto high = static_cast<uint16_t>(KIT_WIDE_CHAR | (code >> KIT_WIDE_LOW_BITS));
  if (!double_width) {
    kit_window_put(*w, row, col, {low, attr, high});
  } else if (inside(*w, row, col + 1)) {
    // The left half carries the character and the right half only a marker: 0x4E2D is stored as
    // 0x2D with 0xC04E, followed by a blank with 0xA000.
    kit_window_put(*w, row, col, {low, attr, static_cast<uint16_t>(high | KIT_WIDE_DOUBLE)});
    kit_window_put(*w, row, col + 1, {KIT_BLANK, attr, KIT_WIDE_CHAR | KIT_WIDE_RIGHT});
  } else {
    // In the last column the right half has no room, so a blank stands there instead of half a
    // character.
    kit_window_put(*w, row, col, {KIT_BLANK, attr});
  }
  return 0;
}

int window_recolour(int row, int col, uint8_t attr) {
  kit_window *w = kit_front();
  if (w == nullptr || !inside(*w, row, col)) return -1;
  kit_cell cell = inside_cell(*w, row, col);
  cell.attr = attr;
  kit_window_put(*w, row, col, cell);
  return 0;
}

namespace {

// On the last row the text scrolls up and the cursor row stays where it is; the freed row is
// blanked in the text attribute.
void printf_newline(kit_window &w) {
  w.wrap_pending = false;
  w.cursor_col = 0;
  if (w.cursor_row + 1 < kit_inside_rows(w)) {
    ++w.cursor_row;
  } else {
    scroll_rows(w, kit_inside_rows(w) - 1, true);
  }
}

}  // namespace

int window_printf(const char *format, ...) {
  kit_window *w = kit_front();
  if (w == nullptr || format == nullptr) return -1;
  char text[KIT_PRINTF_MAX + 1];
  va_list args;
  va_start(args, format);
  // Longer output is cut at KIT_PRINTF_MAX bytes and still ends in a zero byte, which the loop
  // below relies on.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  for (const char *p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      printf_newline(*w);
    } else if (*p == '\r') {
      w->cursor_col = 0;
      w->wrap_pending = false;
    } else {
      // The wrap is put off until another character arrives, so text that exactly fills the last
      // row does not scroll the window. In a window 10 wide, ten characters leave the cursor in
      // column 9; an eleventh goes to column 0 of the next row, while a newline instead moves down
      // just one row.
      if (w->wrap_pending) printf_newline(*w);
      kit_window_put(*w, w->cursor_row, w->cursor_col, {static_cast<uint8_t>(*p), w->text_attr});
      if (w->cursor_col + 1 < kit_inside_cols(*w)) {
        ++w->cursor_col;
      } else {
        w->wrap_pending = true;
      }
    }
  }
  // The screen cursor is moved once, after the whole text.
  kit_follow_cursor(*w);
  return 0;
}

int window_title(const char *text, int placement, uint8_t attr) {
  kit_window *w = kit_front();
  if (w == nullptr || text == nullptr || w->border == BORDER_NONE) return -1;
  int length = static_cast<int>(std::strlen(text));
  int run = window_width(*w) - 2;  // border columns between the corners
  int start;
  switch (placement) {
    case TITLE_LEFT: start = w->left + TITLE_INSET; break;
    // For a window over columns 2-30 the run is 27; a title of 6 characters starts at 2 + 1 + (27
    // - 6) / 2 = 13. One that fills the run or exceeds it starts right after the corner.
    case TITLE_CENTER: start = w->left + 1 + (length < run ? (run - length) / 2 : 0); break;
    // In the same window this gives 30 + 1 - 2 - 6 = 23, so the last character is in column 28.
    case TITLE_RIGHT: start = w->right + 1 - TITLE_INSET - length; break;
    default: return -1;
  }
  // A long title placed right would begin on or before the left corner; it starts beside the
  // corner instead and loses its end.
  if (start <= w->left) start = w->left + 1;
  border_write(*w, w->top, start, text, attr);
  return 0;
}

int window_border_text(const char *text, int bottom, int col, uint8_t attr) {
  kit_window *w = kit_front();
  if (w == nullptr || text == nullptr || w->border == BORDER_NONE) return -1;
  // Columns count from the left corner as 0, so 1 to width - 2 leaves out both corners.
  if (col < 1 || col > window_width(*w) - 2) return -1;
  border_write(*w, bottom ? w->bottom : w->top, w->left + col, text, attr);
  return 0;
}

int window_border_put_wide(int bottom, int col, uint8_t attr, uint32_t code) {
  constexpr uint32_t FIRST_WIDE = 0x80, LAST_WIDE = 0x10FFFF;
  kit_window *w = kit_front();
  if (w == nullptr || w->border == BORDER_NONE) return -1;
  if (col < 1 || col > window_width(*w) - 2 || code < FIRST_WIDE || code > LAST_WIDE) return -1;
  const uint8_t low = static_cast<uint8_t>(code & 0xFF);
  const auto high = static_cast<uint16_t>(KIT_WIDE_CHAR | (code >> KIT_WIDE_LOW_BITS));
  // Border cells lie outside the inside area, where kit_window_put would drop them, hence the
  // direct write. The code is split as in window_put_wide.
  put_screen(*w, bottom ? w->bottom : w->top, w->left + col, {low, attr, high});
  return 0;
}

// ATTR colours only the cells blanked now; the window's text attribute is unchanged, and later
// printing and scrolling go on using that.
int window_clear(uint8_t attr) {
  kit_window *w = kit_front();
  if (w == nullptr) return -1;
  for (int r = 0; r < kit_inside_rows(*w); ++r) {
    for (int c = 0; c < kit_inside_cols(*w); ++c) kit_window_put(*w, r, c, {KIT_BLANK, attr});
  }
  w->cursor_row = 0;
  w->cursor_col = 0;
  w->wrap_pending = false;
  kit_follow_cursor(*w);
  return 0;
}

// The window's cursor does not move with the rows.
int window_scroll(int row, int up) {
  kit_window *w = kit_front();
  if (w == nullptr || !inside(*w, row, 0)) return -1;
  scroll_rows(*w, row, up != 0);
  return 0;
}

// Reads the composed screen, so the attribute includes any shadow lying over the cell.
kit_cell kit_cell_at(int row, int col) {
  if (row < 0 || row >= kit.rows || col < 0 || col >= kit.cols) return {KIT_BLANK, 0};
  return kit.grid[row][col];
}
