// The view over the line index, the paging and the search.
#include "browser/view.h"

#include "browser/line_index.h"
#include "browser/paging.h"
#include "browser/search.h"

#include <algorithm>

namespace {

struct view_data {
  line_file file;
  bool open;
  window_handle page_window;
};
view_data view = {{-1, 0, 0, 0, false, false, {}}, false, 0};

// Movement actions by view_motion.
void (*const MOTIONS[])(line_file *) = {
    line_down, line_up, page_down, page_up, go_first_page, go_last_page, shift_right, shift_left,
};

}  // namespace

view_open_result view_open(const char *path) {
  view_close();
  browse_view.bottom_line = 1;
  if (line_file_open(path, &view.file) != LINE_OPEN_OK) return VIEW_MISSING;
  bool indexed = build_line_index(&view.file);
  search_clear_target();
  page_set_marks(nullptr, 0);
  if (!indexed) {
    line_file_close(&view.file);
    return VIEW_READ_ERROR;
  }
  view.open = true;
  return VIEW_OPENED;
}

void view_close() {
  if (!view.open) return;
  line_file_close(&view.file);
  view.open = false;
}

bool view_is_open() { return view.open; }

window_handle view_open_page_window() {
  return window_open(VIEW_WINDOW_TOP, VIEW_WINDOW_LEFT, VIEW_WINDOW_BOTTOM, VIEW_WINDOW_RIGHT,
                     BORDER_SINGLE, VIEW_BORDER_ATTR, VIEW_TEXT_ATTR);
}

void view_attach(const view_windows &windows) {
  view.page_window = windows.page;
  page_line_status_window = windows.line_status;
  search_status_window = windows.search_status;
}

void view_show_line(int n) {
  if (view.page_window != 0 && window_active() != view.page_window)
    window_activate(view.page_window);
  int last_top = std::max(line_count() - (PAGE_ROWS - 1), 1);
  fill_page(std::clamp(n, 1, last_top), &view.file);
  show_line_status();
}

void view_show_offset(int64_t offset) { view_show_line(std::max(line_at_offset(offset), 1)); }

void view_move(view_motion motion) {
  MOTIONS[motion](&view.file);
  browse_view.view_moved = true;
}

void view_ask_and_search() { search_command(&view.file); }

void view_search(const char *target, int first) {
  const char *words[] = {target};
  view_search_words(words, 1, first);
}

void view_search_words(const char *const *words, int count, int first) {
  search_set_words(words, count);
  show_search_status(SEARCH_STATUS_SHOW, search_target());
  search_from(first > 0 ? first : view_top_line(), &view.file);
  show_search_status(SEARCH_STATUS_CLEAR, search_target());
  cursor_hide();
}

void view_next_hit() { next_hit_command(&view.file); }

void view_previous_hit() { previous_hit_command(&view.file); }

void view_highlight(const char *const *words, int count) { page_set_marks(words, count); }

int view_top_line_number() { return view_top_line(); }

int view_line_count() { return line_count(); }

bool view_truncated() { return index_truncated(); }
