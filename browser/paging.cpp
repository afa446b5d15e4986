// Page drawing, the line status and the movement keys of the browser.
#include "browser/paging.h"

#include "browser/kit/kit.h"
#include "browser/timed_note.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char END_NOTE[] = "End of File";
constexpr char TOP_NOTE[] = "Top of File";
constexpr unsigned char FIRST_SHOWN = 0x20;  // bytes 0x20..0x7E show as themselves
constexpr unsigned char LAST_SHOWN = 0x7E;
constexpr int NUMBER_DIGITS = 12;            // room for "%d" of any line number

// A prepared, showable copy of TEXT: 77 characters, every byte outside
// 0x20..0x7E a blank.
void showable_copy(const char *text, int length, char (&out)[DISPLAY_BUFFER_SIZE]) {
  int kept = std::clamp(length, 0, DISPLAY_READ_CHARS);
  std::memcpy(out, text, kept);
  prepare_display_line(out, kept);
  for (int i = 0; i < DISPLAY_TEXT_CHARS; ++i) {
    unsigned char byte = static_cast<unsigned char>(out[i]);
    if (byte < FIRST_SHOWN || byte > LAST_SHOWN) out[i] = ' ';
  }
}

// Writes OUT[from..to) at ROW of the page in ATTR.
void print_span(int row, char (&out)[DISPLAY_BUFFER_SIZE], int from, int to, uint8_t attr) {
  if (from >= to) return;
  char saved = out[to];
  out[to] = '\0';
  window_print_at(row, PAGE_TEXT_COLUMN + from, attr, out + from);
  out[to] = saved;
}

// The layout of page_set_layout.
struct line_layout {
  bool utf8;
  int tab_width;
};
line_layout layout;

// The words page_set_marks keeps, each in lower case.
struct mark_words {
  char word[PAGE_MARK_WORDS][PAGE_MARK_WORD_CHARS + 1];
  int length[PAGE_MARK_WORDS];
  int count;
};
mark_words marks;

unsigned char fold(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Sets MARKED[i] for every position i < LENGTH of TEXT that a marked word's
// match covers.
void mark_word_matches(const char *text, int length, bool (&marked)[DISPLAY_TEXT_CHARS]) {
  for (int w = 0; w < marks.count; ++w) {
    const int n = marks.length[w];
    for (int p = 0; p + n <= length; ++p) {
      int k = 0;
      while (k < n && fold(static_cast<unsigned char>(text[p + k])) ==
                          static_cast<unsigned char>(marks.word[w][k]))
        ++k;
      if (k < n) continue;
      for (k = 0; k < n; ++k) marked[p + k] = true;
    }
  }
}

}  // namespace

window_handle page_line_status_window = 0;

void page_set_layout(bool utf8, int tab_width) {
  layout.utf8 = utf8;
  layout.tab_width = tab_width > 0 ? tab_width : 0;
}

bool page_in_cells() { return layout.utf8 || layout.tab_width > 0; }

void page_set_marks(const char *const *words, int count) {
  marks.count = 0;
  for (int i = 0; i < count && marks.count < PAGE_MARK_WORDS; ++i) {
    if (words[i] == nullptr || words[i][0] == '\0') continue;
    char *to = marks.word[marks.count];
    int n = 0;
    for (; words[i][n] != '\0' && n < PAGE_MARK_WORD_CHARS; ++n)
      to[n] = static_cast<char>(fold(static_cast<unsigned char>(words[i][n])));
    to[n] = '\0';
    marks.length[marks.count++] = n;
  }
}

void prepare_display_line(char *text, int length) {
  int kept = std::clamp(length, 0, DISPLAY_READ_CHARS);
  bool cr_seen = false, lf_seen = false;
  for (int i = 0; i < kept; ++i) {
    if (text[i] == '\r' && !cr_seen) {
      text[i] = ' ';
      cr_seen = true;
    } else if (text[i] == '\n' && !lf_seen) {
      text[i] = ' ';
      lf_seen = true;
    }
  }
  std::memset(text + kept, ' ', DISPLAY_TEXT_CHARS - kept);
  text[DISPLAY_TEXT_CHARS] = '\0';
}

void draw_line(int row, const char *text, int length) {
  draw_line_marked(row, text, length, 0, 0);
}

void draw_line_marked(int row, const char *text, int length, int end, int mark_length) {
  char out[DISPLAY_BUFFER_SIZE];
  showable_copy(text, length, out);
  int mark_from = std::clamp(end - mark_length, 0, DISPLAY_TEXT_CHARS);
  int mark_to = std::clamp(end, mark_from, DISPLAY_TEXT_CHARS);
  if (marks.count == 0) {
    print_span(row, out, 0, mark_from, PAGE_TEXT_ATTR);
    print_span(row, out, mark_from, mark_to, PAGE_MARK_ATTR);
    print_span(row, out, mark_to, DISPLAY_TEXT_CHARS, PAGE_TEXT_ATTR);
    return;
  }
  bool marked[DISPLAY_TEXT_CHARS] = {};
  mark_word_matches(text, std::clamp(length, 0, DISPLAY_READ_CHARS), marked);
  for (int i = mark_from; i < mark_to; ++i) marked[i] = true;
  for (int from = 0; from < DISPLAY_TEXT_CHARS;) {
    int to = from;
    while (to < DISPLAY_TEXT_CHARS && marked[to] == marked[from]) ++to;
    print_span(row, out, from, to, marked[from] ? PAGE_MARK_ATTR : PAGE_TEXT_ATTR);
    from = to;
  }
}

void fill_page(int first, line_file *file) {
  static char slots[PAGE_ROWS][DISPLAY_BUFFER_SIZE];
  int wanted = first + (PAGE_ROWS - 1) <= line_count() ? PAGE_ROWS : line_count() - first + 1;
  int filled = 0;
  while (filled < wanted) {
    int length;
    if (!read_display_line(slots[filled], first + filled, file, &length)) break;
    prepare_display_line(slots[filled], length);
    ++filled;
  }
  browse_view.rows_shown = filled;
  browse_view.bottom_line = first + filled - 1;
  window_clear(PAGE_TEXT_ATTR);
  for (int r = 0; r < filled; ++r) {
    window_goto(r, PAGE_TEXT_COLUMN);
    draw_line(r, slots[r], DISPLAY_TEXT_CHARS);
  }
  window_goto(0, PAGE_TEXT_COLUMN);
}

void redraw_line(int n, line_file *file) {
  int row = n - view_top_line();
  if (row < 0 || row >= browse_view.rows_shown) return;
  char text[DISPLAY_BUFFER_SIZE];
  int length;
  if (!read_display_line(text, n, file, &length)) return;
  prepare_display_line(text, length);
  window_goto(row, PAGE_TEXT_COLUMN);
  draw_line(row, text, DISPLAY_TEXT_CHARS);
}

void show_line_status() {
  if (page_line_status_window == 0) return;
  window_handle previous = window_active();
  window_activate(page_line_status_window);
  cursor_hide();
  window_goto(LINE_STATUS_ROW, LINE_STATUS_COLUMN);
  char number[NUMBER_DIGITS];
  std::snprintf(number, sizeof number, "%d", view_top_line());
  text_set_length(number, LINE_STATUS_WIDTH);
  window_printf("Line: %s", number);
  window_activate(previous);
}

void line_down(line_file *file) {
  view_state &v = browse_view;
  if (v.bottom_line >= line_count() && v.rows_shown <= 1) {
    timed_note(END_NOTE);
    return;
  }
  if (v.bottom_line < line_count()) {
    char text[DISPLAY_BUFFER_SIZE];
    int length;
    if (!read_display_line(text, v.bottom_line + 1, file, &length)) return;
    prepare_display_line(text, length);
    ++v.bottom_line;
    window_goto(PAGE_LAST_ROW, PAGE_TEXT_COLUMN);
    window_scroll(PAGE_LAST_ROW, 1);
    draw_line(PAGE_LAST_ROW, text, DISPLAY_TEXT_CHARS);
  } else {
    // The last line is on the page already: the text rises and a blank row
    // opens below it.
    window_goto(v.rows_shown - 1, PAGE_TEXT_COLUMN);
    window_scroll(v.rows_shown - 1, 1);
    --v.rows_shown;
  }
  show_line_status();
  window_goto(0, PAGE_TEXT_COLUMN);
}

void line_up(line_file *file) {
  view_state &v = browse_view;
  int above = v.bottom_line - v.rows_shown;
  if (above < 1) {
    timed_note(TOP_NOTE);
    return;
  }
  window_goto(0, PAGE_TEXT_COLUMN);
  window_scroll(0, 0);
  char text[DISPLAY_BUFFER_SIZE];
  int length;
  if (!read_display_line(text, above, file, &length)) return;
  prepare_display_line(text, length);
  draw_line(0, text, DISPLAY_TEXT_CHARS);
  window_goto(0, PAGE_TEXT_COLUMN);
  if (v.rows_shown == PAGE_ROWS)
    --v.bottom_line;
  else
    ++v.rows_shown;
  show_line_status();
}

void page_down(line_file *file) {
  if (browse_view.bottom_line >= line_count()) {
    timed_note(END_NOTE);
    return;
  }
  fill_page(browse_view.bottom_line, file);
  show_line_status();
}

void page_up(line_file *file) {
  int top = view_top_line();
  if (top == 1 || line_count() == 0) {
    timed_note(TOP_NOTE);
    return;
  }
  fill_page(std::max(top - (PAGE_ROWS - 1), 1), file);
  show_line_status();
}

void go_first_page(line_file *file) {
  if (view_top_line() == 1 || line_count() == 0) {
    timed_note(TOP_NOTE);
    return;
  }
  fill_page(1, file);
  show_line_status();
}

void go_last_page(line_file *file) {
  if (browse_view.bottom_line >= line_count()) {
    timed_note(END_NOTE);
    return;
  }
  fill_page(std::max(line_count() - (PAGE_ROWS - 1), 1), file);
  show_line_status();
}

void shift_right(line_file *file) {
  browse_view.column_shift += PAGE_SHIFT_STEP;
  fill_page(view_top_line(), file);
}

void shift_left(line_file *file) {
  if (browse_view.column_shift < PAGE_SHIFT_STEP) return;
  browse_view.column_shift -= PAGE_SHIFT_STEP;
  fill_page(view_top_line(), file);
}
