// The S and N commands, the search entry window and the hit search.
#include "browser/search.h"

#include "browser/browse.h"
#include "browser/kit/kit.h"
#include "browser/message_box.h"
#include "browser/paging.h"

#include <cstring>

namespace {

// Entry window: screen rows 1-5, columns 6-65, double border.
constexpr int ENTRY_TOP = 1, ENTRY_LEFT = 6, ENTRY_BOTTOM = 5, ENTRY_RIGHT = 65;
constexpr uint8_t ENTRY_BORDER_ATTR = 27;  // light cyan on blue
constexpr uint8_t ENTRY_INSIDE_ATTR = 87;  // light grey on magenta
constexpr uint8_t ENTRY_LABEL_ATTR = 30;   // yellow on blue
constexpr uint8_t FIELD_IDLE_ATTR = 27;
constexpr uint8_t FIELD_EDIT_ATTR = 112;   // black on light grey
constexpr uint8_t ENTRY_SHADOW_ATTR = 7;
constexpr int TITLE_PLACEMENT = 1;         // two columns in from the corner
constexpr int LABEL_ROW = 1, LABEL_COLUMN = 2;
constexpr int FIELD_ROW = 1, FIELD_COLUMN = 15;
constexpr int ACCEPT_COLUMN = 2;
constexpr char ENTRY_TITLE[] = "Search String";
constexpr char ENTRY_LABEL[] = "Search for: ";
constexpr char ENTRY_ACCEPT[] = "[Enter]=Accept";
constexpr char FIELD_TEMPLATE[] = "****************************************";
static_assert(sizeof FIELD_TEMPLATE == SEARCH_TARGET_SIZE);
constexpr uint16_t ENTRY_ACCEPTED = 256;   // handed to the form with done set

// Status window: progress at row 0, column 1; 64 blanks clear it.
constexpr int STATUS_COLUMN = 1;
constexpr int STATUS_CLEAR_WIDTH = 64;

constexpr int HIT_FIT_COLUMNS = 75;  // a hit's end stays within this many columns of the shift

constexpr char NO_TARGET[] = "No target string";
constexpr char NOT_FOUND[] = "String not found";

// The search state, zero and empty at program start.
struct search_state {
  char target[SEARCH_TARGET_SIZE];  // the text searched for; "" means none
  char field[SEARCH_TARGET_SIZE];   // the entry form's buffer
  char line[LINE_BUFFER_SIZE];      // the line the search read last
  int line_length;                  // its length (it may hold NUL bytes)
  int hit_end;                      // column just past the last match in `line`
  int hit_length;                   // length of the target at the last hit
  int hit_row;                      // page row of `line`; outside 0..20 when off the page
  int hit_line;                     // line of the last hit; line_count() after "String not found"
};
search_state state;

// The part of the last line read that shows under the current shift.
const char *shown_part(int *length) {
  int shift = browse_view.column_shift;
  if (shift >= state.line_length) {
    *length = 0;
    return "";
  }
  *length = state.line_length - shift;
  return state.line + shift;
}

// Draws the last line read on its page row with the hit marked.
void draw_hit() {
  int length;
  const char *text = shown_part(&length);
  draw_line_marked(state.hit_row, text, length, state.hit_end - browse_view.column_shift,
                   state.hit_length);
}

}  // namespace

const char *search_target() { return state.target; }

void search_clear_target() { state.target[0] = '\0'; }

void search_reset() { std::memset(&state, 0, sizeof state); }

const char *search_find(const char *text, int length, int from, const char *target) {
  // The target holds no NUL byte, so no match spans one: each NUL-separated
  // segment is searched on its own.
  const char *end = text + length;
  for (const char *segment = text + (from > 0 ? from : 0); segment < end;
       segment += std::strlen(segment) + 1) {
    const char *match = text_find_nocase(target, segment);
    if (match) return match;
  }
  return nullptr;
}

int match_end_column(const char *line, const char *target, const char *match) {
  return static_cast<int>(match - line) + static_cast<int>(std::strlen(target));
}

bool fit_shift_to_hit(int column) {
  int shift = 0;
  if (column > HIT_FIT_COLUMNS)
    shift = (column - HIT_FIT_COLUMNS + PAGE_SHIFT_STEP - 1) / PAGE_SHIFT_STEP * PAGE_SHIFT_STEP;
  if (shift == browse_view.column_shift) return false;
  browse_view.column_shift = shift;
  return true;
}

uint16_t search_entry_keys(int *done) {
  uint16_t key = key_get();
  if (key == KC_ESC) {
    *done = 1;
    return key;
  }
  if (key == KC_ENTER) {
    std::memcpy(state.target, state.field, SEARCH_TARGET_SIZE);
    state.target[SEARCH_TARGET_CHARS] = '\0';
    text_set_length(state.target, SEARCH_TARGET_CHARS);
    text_trim_right(state.target);
    *done = 1;
    return ENTRY_ACCEPTED;
  }
  return key;
}

void ask_search_string() {
  window_open(ENTRY_TOP, ENTRY_LEFT, ENTRY_BOTTOM, ENTRY_RIGHT, BORDER_DOUBLE, ENTRY_BORDER_ATTR,
              ENTRY_INSIDE_ATTR);
  form_begin(FIELD_IDLE_ATTR, FIELD_EDIT_ATTR);
  window_title(ENTRY_TITLE, TITLE_PLACEMENT, ENTRY_BORDER_ATTR);
  window_print_at(LABEL_ROW, LABEL_COLUMN, ENTRY_LABEL_ATTR, ENTRY_LABEL);
  form_field(FIELD_ROW, FIELD_COLUMN, state.field, FIELD_TEMPLATE, 0);
  window_border_text(ENTRY_ACCEPT, 1, ACCEPT_COLUMN, ENTRY_BORDER_ATTR);
  form_key_source(search_entry_keys);
  window_shadow(ENTRY_SHADOW_ATTR);
  form_run();
  window_close();
}

void show_search_status(int mode, const char *target) {
  window_handle previous = window_active();
  window_activate(browse_windows.status_window);
  cursor_hide();
  window_goto(0, STATUS_COLUMN);
  if (mode == SEARCH_STATUS_SHOW) {
    window_printf("Searching for '%s'...", target);
  } else {
    char blanks[STATUS_CLEAR_WIDTH + 1];
    std::memset(blanks, ' ', STATUS_CLEAR_WIDTH);
    blanks[STATUS_CLEAR_WIDTH] = '\0';
    window_printf("%s", blanks);
  }
  window_activate(previous);
}

void search_file(int mode, line_file *file) {
  const int top = view_top_line();
  int i = top;
  bool found = false;
  browse_view.view_moved = false;
  if (state.target[0] == '\0') {
    message_box(NO_TARGET);
    return;
  }
  if (mode == SEARCH_MODE_TOP) {
    state.hit_row = 0;
  } else {
    // Further on in the line of the last hit.
    const char *match = search_find(state.line, state.line_length, state.hit_end, state.target);
    if (match) {
      state.hit_end = match_end_column(state.line, state.target, match);
      if (fit_shift_to_hit(state.hit_end)) fill_page(top, file);
      window_goto(state.hit_row, PAGE_TEXT_COLUMN);
      draw_hit();
      return;
    }
    // None: the earlier highlight goes, the scan goes on below that line.
    if (state.hit_row >= 0 && state.hit_row <= PAGE_LAST_ROW) {
      int length;
      const char *text = shown_part(&length);
      window_goto(state.hit_row, PAGE_TEXT_COLUMN);
      draw_line(state.hit_row, text, length);
    }
    ++state.hit_row;
    i = state.hit_line + 1;
  }
  while (i <= line_count() && !found) {
    if (!read_search_line(state.line, i, file, &state.line_length)) break;
    const char *match = search_find(state.line, state.line_length, 0, state.target);
    if (!match) {
      ++i;
      ++state.hit_row;
      continue;
    }
    found = true;
    state.hit_length = static_cast<int>(std::strlen(state.target));
    state.hit_line = i;
    state.hit_end = match_end_column(state.line, state.target, match);
    bool changed = fit_shift_to_hit(state.hit_end);
    if (i > browse_view.bottom_line) {
      // Below the page: the hit's line becomes the top line.
      fill_page(i, file);
      window_goto(0, PAGE_TEXT_COLUMN);
      state.hit_row = 0;
    } else {
      if (changed) fill_page(top, file);
      window_goto(state.hit_row, PAGE_TEXT_COLUMN);
    }
    show_line_status();
    draw_hit();
  }
  if (!found) {
    message_box(NOT_FOUND);
    --state.hit_row;
    state.hit_line = line_count();
  }
}

void search_command(line_file *file) {
  ask_search_string();
  cursor_hide();
  if (state.target[0] == '\0') return;
  show_search_status(SEARCH_STATUS_SHOW, state.target);
  search_file(SEARCH_MODE_TOP, file);
  show_search_status(SEARCH_STATUS_CLEAR, state.target);
  cursor_hide();
}

void next_hit_command(line_file *file) {
  if (!browse_view.view_moved) {
    show_search_status(SEARCH_STATUS_SHOW, state.target);
    search_file(SEARCH_MODE_CONTINUE, file);
    show_search_status(SEARCH_STATUS_CLEAR, state.target);
  } else if (state.target[0] != '\0') {
    show_search_status(SEARCH_STATUS_SHOW, state.target);
    search_file(SEARCH_MODE_TOP, file);
    show_search_status(SEARCH_STATUS_CLEAR, state.target);
  } else {
    message_box(NO_TARGET);
  }
  cursor_hide();
}
