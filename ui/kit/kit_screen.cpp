// The kit's state and its backend: attaching and resetting, keys, the
// cursor, whole-screen copies, the clock and the planned allocation
// failures of tests.
#include "ui/kit/kit.h"

#include "ui/kit/kit_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

// A whole-screen copy (screen_save): the cells and the cursor.
struct screen_copy {
  kit_grid cells;  // as large as the screen was
  int cursor_row, cursor_col;
  bool cursor_visible;
};

namespace {

constexpr kit_cell DESKTOP_BLANK = {KIT_BLANK, KIT_DEFAULT_ATTR};

void initialise(kit_state &s) {
  s.rows = KIT_ROWS;
  s.cols = KIT_COLS;
  s.desktop = kit_grid(s.rows, s.cols);
  s.desktop.fill(DESKTOP_BLANK);
  s.grid = s.desktop;
  s.resized = false;
  for (kit_window &w : s.windows) w = kit_window{};
  s.count = 0;
  s.next_handle = 1;
  s.cursor_row = 0;
  s.cursor_col = 0;
  s.cursor_visible = true;
  s.changed = true;
  s.allocations_before_failure = -1;
  s.form = kit_form{};
  s.running = nullptr;
}

// Blanks the desktop cells of the screen outside the first ROWS x COLS.
void blank_desktop_beyond(int rows, int cols) {
  for (int r = 0; r < kit.rows; ++r) {
    for (int c = r < rows ? cols : 0; c < kit.cols; ++c) kit.desktop[r][c] = DESKTOP_BLANK;
  }
}

struct kit_state_holder {
  kit_state_holder(kit_state &s) {
    s.backend = nullptr;
    initialise(s);
  }
};

}  // namespace

kit_state kit;
static kit_state_holder kit_initialised(kit);

void kit_reset_state() {
  for (int i = 0; i < kit.count; ++i) delete[] kit.windows[i].cells;
  initialise(kit);
}

void kit_attach(kit_backend *backend) {
  kit_reset_state();
  kit.backend = backend;
  kit_take_backend_size();
  kit.resized = false;
}

int kit_rows() { return kit.rows; }
int kit_cols() { return kit.cols; }

bool kit_take_resize() {
  bool resized = kit.resized;
  kit.resized = false;
  return resized;
}

void kit_take_backend_size() {
  int rows = KIT_ROWS, cols = KIT_COLS;
  if (kit.backend != nullptr) kit.backend->size(&rows, &cols);
  rows = std::clamp(rows, KIT_MIN_ROWS, KIT_MAX_ROWS);
  cols = std::clamp(cols, KIT_MIN_COLS, KIT_MAX_COLS);
  kit.changed = true;  // a backend shows everything again after a resize
  if (rows == kit.rows && cols == kit.cols) return;
  // The desktop keeps what fits; what the screen gained is blank.
  kit_grid desktop(rows, cols);
  desktop.fill(DESKTOP_BLANK);
  for (int r = 0; r < std::min(rows, kit.rows); ++r)
    std::memcpy(desktop[r], kit.desktop[r], sizeof(kit_cell) * static_cast<size_t>(std::min(cols, kit.cols)));
  kit.desktop = std::move(desktop);
  kit.grid = kit_grid(rows, cols);
  kit.rows = rows;
  kit.cols = cols;
  kit.cursor_row = std::min(kit.cursor_row, rows - 1);
  kit.cursor_col = std::min(kit.cursor_col, cols - 1);
  kit.resized = true;
  kit_compose();
}

void kit_fail_allocation_after(int count) { kit.allocations_before_failure = count < 0 ? -1 : count; }

bool kit_allocation_allowed() {
  if (kit.allocations_before_failure < 0) return true;
  if (kit.allocations_before_failure == 0) {
    kit.allocations_before_failure = -1;
    return false;
  }
  --kit.allocations_before_failure;
  return true;
}

void kit_present() {
  if (kit.backend == nullptr || !kit.changed) return;
  kit.backend->present(kit.grid, kit.cursor_row, kit.cursor_col, kit.cursor_visible);
  kit.changed = false;
}

void kit_end() {
  if (kit.backend != nullptr) kit.backend->end();
}

void kit_suspend() {
  if (kit.backend != nullptr) kit.backend->suspend();
}

void kit_resume() {
  if (kit.backend == nullptr) return;
  kit.backend->resume();
  kit_take_backend_size();  // the terminal may have changed its size meanwhile
}

// ---- keys -------------------------------------------------------------------

namespace {

// The backend's next key; a resize is taken at once.
uint16_t read_key() {
  uint16_t key = kit.backend->key_read();
  if (key == KC_RESIZE) kit_take_backend_size();
  return key;
}

}  // namespace

uint16_t key_get() {
  kit_present();
  if (kit.backend == nullptr) return KC_ESC;
  return read_key();
}

bool key_waiting() {
  kit_present();
  return kit.backend != nullptr && kit.backend->key_waiting();
}

void key_flush() {
  while (key_waiting()) read_key();
}

uint16_t key_wait() {
  key_flush();
  for (;;) {
    uint16_t key = key_get();
    if (key != KC_RESIZE) return key;
  }
}

// ---- cursor -----------------------------------------------------------------

void cursor_hide() {
  kit.cursor_visible = false;
  kit.changed = true;
}

void cursor_show() {
  kit.cursor_visible = true;
  kit.changed = true;
}

// The kit has a single cursor shape, so the normal shape is the only one.
void cursor_normal() { kit.changed = true; }

void cursor_read(int *row, int *col) {
  if (row != nullptr) *row = kit.cursor_row;
  if (col != nullptr) *col = kit.cursor_col;
}

void cursor_place(int row, int col) {
  if (row < 0 || row >= kit.rows || col < 0 || col >= kit.cols) return;
  kit.cursor_row = row;
  kit.cursor_col = col;
  kit.changed = true;
}

bool kit_cursor_visible() { return kit.cursor_visible; }

// ---- screen copies and the clock ---------------------------------------------

screen_copy *screen_save() {
  if (!kit_allocation_allowed()) return nullptr;
  screen_copy *copy = new (std::nothrow) screen_copy;
  if (copy == nullptr) return nullptr;
  try {
    copy->cells = kit.grid;
  } catch (const std::bad_alloc &) {
    delete copy;
    return nullptr;
  }
  copy->cursor_row = kit.cursor_row;
  copy->cursor_col = kit.cursor_col;
  copy->cursor_visible = kit.cursor_visible;
  return copy;
}

void screen_restore(screen_copy *copy) {
  if (copy == nullptr) return;
  int rows = std::min(copy->cells.rows(), kit.rows), cols = std::min(copy->cells.cols(), kit.cols);
  for (int r = 0; r < rows; ++r)
    std::memcpy(kit.desktop[r], copy->cells[r], sizeof(kit_cell) * static_cast<size_t>(cols));
  blank_desktop_beyond(rows, cols);  // taken on a smaller screen: the rest is blank
  kit_compose();
  kit.cursor_row = std::min(copy->cursor_row, kit.rows - 1);
  kit.cursor_col = std::min(copy->cursor_col, kit.cols - 1);
  kit.cursor_visible = copy->cursor_visible;
  delete copy;
}

void delay_ticks(int count) {
  kit_present();
  if (kit.backend != nullptr && count > 0) kit.backend->wait_ticks(count);
}

bool kit_utf8_screen() { return kit.backend != nullptr && kit.backend->utf8(); }
