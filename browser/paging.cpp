// Page drawing, the line status and the movement keys of the browser.
#include "browser/paging.h"

#include "ui/kit/kit.h"
#include "browser/timed_note.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>

namespace {

constexpr char END_NOTE[] = "End of File";
constexpr char TOP_NOTE[] = "Top of File";
constexpr unsigned char FIRST_SHOWN = 0x20;  // bytes 0x20..0x7E show as themselves
constexpr unsigned char LAST_SHOWN = 0x7E;
constexpr int NUMBER_DIGITS = 12;            // room for "%d" of any line number

// A prepared, showable copy of TEXT: display_text_chars() characters, every byte outside
// 0x20..0x7E a blank.
void showable_copy(const char *text, int length, char (&out)[DISPLAY_BUFFER_SIZE]) {
  int kept = std::clamp(length, 0, display_read_chars());
  std::memcpy(out, text, kept);
  prepare_display_line(out, kept);
  for (int i = 0; i < display_text_chars(); ++i) {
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
void mark_word_matches(const char *text, int length, bool *marked) {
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

// ---- lines laid out in cells (-u, -t) ------------------------------------

constexpr unsigned char TAB = '\t';
constexpr unsigned char LINE_END = '\n';
// Cells of a line in view: display_read_chars(); the last of the display text stays blank.

// One cell of a line as shown.
struct shown_cell {
  uint32_t code;    // 0: a blank; below 0x80: that character; else a Unicode character
  bool pair;        // the left half of a character two cells wide (the next cell its right)
  bool right_half;  // the right half (nothing of its own is drawn)
  int from, to;     // the bytes of the line it shows, [from, to)
};

// Walks TEXT (LENGTH bytes of a line, no carriage returns, perhaps a line
// feed at its end) cell by cell under the layout, calling STEP (column,
// width, code, from, to) for each character: width 1 or 2 (a tab is WIDTH
// blanks, code 0). Stops when STEP returns false or the line ends.
template <typename step_function>
void walk_cells(const char *text, int length, step_function step) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
  int column = 0;
  for (int i = 0; i < length;) {
    unsigned char b = bytes[i];
    if (b == LINE_END) return;
    int size = 1, width = 1;
    uint32_t code = 0;
    if (b == TAB && layout.tab_width > 0) {
      width = layout.tab_width - column % layout.tab_width;
    } else if (b >= FIRST_SHOWN && b <= LAST_SHOWN) {
      code = b;
    } else if (b >= 0x80 && layout.utf8) {
      uint32_t decoded;
      int n = kit_utf8_decode(bytes + i, length - i, &decoded);
      if (n > 0) {
        size = n;
        int cells = kit_utf8_width(decoded);
        if (cells > 0) {
          code = decoded;
          width = cells;
        }
      }
    }
    if (!step(column, width, code, i, i + size)) return;
    column += width;
    i += size;
  }
}

// The display_text_chars() cells of TEXT (LENGTH bytes) from column_shift on.
void lay_out(const char *text, int length, shown_cell (&cells)[DISPLAY_TEXT_MAX]) {
  for (shown_cell &c : cells) c = {0, false, false, -1, -1};
  const int shift = browse_view.column_shift;
  walk_cells(text, length, [&](int column, int width, uint32_t code, int from, int to) {
    if (column >= shift + display_read_chars()) return false;
    for (int k = 0; k < width; ++k) {
      int at = column + k - shift;
      if (at < 0 || at >= display_read_chars()) continue;
      cells[at] = {width == 1 ? code : 0, false, false, from, to};
    }
    // A character two cells wide shows only when both cells are in view.
    int at = column - shift;
    if (width == 2 && code != 0 && at >= 0 && at + 1 < display_read_chars()) {
      cells[at] = {code, true, false, from, to};
      cells[at + 1] = {0, false, true, from, to};
    }
    return true;
  });
}

// Draws TEXT (LENGTH bytes of a line) on page ROW in cells, the bytes
// [MARK_FROM, MARK_TO) and the marked words' matches highlighted.
void draw_cells(int row, const char *text, int length, int mark_from, int mark_to) {
  shown_cell cells[DISPLAY_TEXT_MAX];
  lay_out(text, length, cells);
  static bool marked_bytes[LINE_BUFFER_SIZE];
  int kept = std::clamp(length, 0, LINE_MAX_CHARS);
  std::fill(marked_bytes, marked_bytes + kept, false);
  if (marks.count > 0) mark_word_matches(text, kept, marked_bytes);
  for (int i = std::max(mark_from, 0); i < std::min(mark_to, kept); ++i) marked_bytes[i] = true;
  char out[DISPLAY_BUFFER_SIZE];
  bool marked[DISPLAY_TEXT_MAX];
  for (int c = 0; c < display_text_chars(); ++c) {
    const shown_cell &cell = cells[c];
    out[c] = cell.code > 0 && cell.code < 0x80 ? static_cast<char>(cell.code) : ' ';
    marked[c] = false;
    for (int b = std::max(cell.from, 0); b < std::min(cell.to, kept); ++b) marked[c] = marked[c] || marked_bytes[b];
  }
  out[display_text_chars()] = '\0';
  for (int from = 0; from < display_text_chars();) {
    int to = from;
    while (to < display_text_chars() && marked[to] == marked[from]) ++to;
    print_span(row, out, from, to, marked[from] ? PAGE_MARK_ATTR : PAGE_TEXT_ATTR);
    from = to;
  }
  for (int c = 0; c < display_text_chars(); ++c) {
    if (cells[c].code < 0x80 || cells[c].right_half) continue;
    window_put_wide(row, PAGE_TEXT_COLUMN + c, marked[c] ? PAGE_MARK_ATTR : PAGE_TEXT_ATTR,
                    cells[c].code, cells[c].pair);
  }
}

}  // namespace

window_handle page_line_status_window = 0;

namespace {
constexpr int ROWS_BESIDE_PAGE = 4;  // the view window's two borders, the legend's two rows
}  // namespace

int page_rows() { return kit_rows() - ROWS_BESIDE_PAGE; }
int page_last_row() { return page_rows() - 1; }

int page_cell_column(const char *text, int length, int byte) {
  int found = -1, end = 0;
  walk_cells(text, length, [&](int column, int width, uint32_t, int from, int) {
    if (from >= byte) {
      found = column;
      return false;
    }
    end = column + width;
    return true;
  });
  return found >= 0 ? found : end;
}

void page_draw_text(int row, const char *text, int length, int mark_from, int mark_to) {
  window_goto(row, PAGE_TEXT_COLUMN);
  if (page_in_cells()) {
    draw_cells(row, text, length, mark_from, mark_to);
    return;
  }
  // The bytes from column_shift on, as the search's line shows them.
  int shift = browse_view.column_shift;
  if (shift >= length)
    draw_line_marked(row, "", 0, mark_to - shift, mark_to - mark_from);
  else
    draw_line_marked(row, text + shift, length - shift, mark_to - shift, mark_to - mark_from);
}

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
  int kept = std::clamp(length, 0, display_read_chars());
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
  std::memset(text + kept, ' ', display_text_chars() - kept);
  text[display_text_chars()] = '\0';
}

void draw_line(int row, const char *text, int length) {
  draw_line_marked(row, text, length, 0, 0);
}

void draw_line_marked(int row, const char *text, int length, int end, int mark_length) {
  char out[DISPLAY_BUFFER_SIZE];
  showable_copy(text, length, out);
  int mark_from = std::clamp(end - mark_length, 0, display_text_chars());
  int mark_to = std::clamp(end, mark_from, display_text_chars());
  if (marks.count == 0) {
    print_span(row, out, 0, mark_from, PAGE_TEXT_ATTR);
    print_span(row, out, mark_from, mark_to, PAGE_MARK_ATTR);
    print_span(row, out, mark_to, display_text_chars(), PAGE_TEXT_ATTR);
    return;
  }
  bool marked[DISPLAY_TEXT_MAX] = {};
  mark_word_matches(text, std::clamp(length, 0, display_read_chars()), marked);
  for (int i = mark_from; i < mark_to; ++i) marked[i] = true;
  for (int from = 0; from < display_text_chars();) {
    int to = from;
    while (to < display_text_chars() && marked[to] == marked[from]) ++to;
    print_span(row, out, from, to, marked[from] ? PAGE_MARK_ATTR : PAGE_TEXT_ATTR);
    from = to;
  }
}

// The FILLED rows from line FIRST are the page: noted, the window cleared
// and each row drawn by DRAW_ROW(row) from its start, the cursor left at
// the first.
template <typename DrawRow>
void show_page_rows(int first, int filled, DrawRow draw_row) {
  browse_view.rows_shown = filled;
  browse_view.bottom_line = first + filled - 1;
  window_clear(PAGE_TEXT_ATTR);
  for (int r = 0; r < filled; ++r) {
    window_goto(r, PAGE_TEXT_COLUMN);
    draw_row(r);
  }
  window_goto(0, PAGE_TEXT_COLUMN);
}

// fill_page for lines laid out in cells: each line read whole.
void fill_page_in_cells(int first, int wanted, line_file *file) {
  static char slots[PAGE_MAX_ROWS][LINE_BUFFER_SIZE];
  static int lengths[PAGE_MAX_ROWS];
  int filled = 0;
  while (filled < wanted && read_search_line(slots[filled], first + filled, file, &lengths[filled]))
    ++filled;
  show_page_rows(first, filled, [](int r) { draw_cells(r, slots[r], lengths[r], 0, 0); });
}

// Reads line N as the page shows it and draws it on ROW; false (nothing
// drawn) when it cannot be read.
bool draw_page_line(int row, int n, line_file *file) {
  if (page_in_cells()) {
    static char line[LINE_BUFFER_SIZE];
    int length;
    if (!read_search_line(line, n, file, &length)) return false;
    window_goto(row, PAGE_TEXT_COLUMN);
    draw_cells(row, line, length, 0, 0);
    return true;
  }
  char text[DISPLAY_BUFFER_SIZE];
  int length;
  if (!read_display_line(text, n, file, &length)) return false;
  prepare_display_line(text, length);
  window_goto(row, PAGE_TEXT_COLUMN);
  draw_line(row, text, display_text_chars());
  return true;
}

void fill_page(int first, line_file *file) {
  static char slots[PAGE_MAX_ROWS][DISPLAY_BUFFER_SIZE];
  int wanted = first + (page_rows() - 1) <= line_count() ? page_rows() : line_count() - first + 1;
  if (page_in_cells()) {
    fill_page_in_cells(first, wanted, file);
    return;
  }
  int filled = 0;
  while (filled < wanted) {
    int length;
    if (!read_display_line(slots[filled], first + filled, file, &length)) break;
    prepare_display_line(slots[filled], length);
    ++filled;
  }
  show_page_rows(first, filled, [](int r) { draw_line(r, slots[r], display_text_chars()); });
}

void redraw_line(int n, line_file *file) {
  int row = n - view_top_line();
  if (row < 0 || row >= browse_view.rows_shown) return;
  draw_page_line(row, n, file);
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
  if (v.bottom_line < line_count() && page_in_cells()) {
    static char line[LINE_BUFFER_SIZE];
    int length;
    if (!read_search_line(line, v.bottom_line + 1, file, &length)) return;
    ++v.bottom_line;
    window_goto(page_last_row(), PAGE_TEXT_COLUMN);
    window_scroll(page_last_row(), 1);
    draw_cells(page_last_row(), line, length, 0, 0);
  } else if (v.bottom_line < line_count()) {
    char text[DISPLAY_BUFFER_SIZE];
    int length;
    if (!read_display_line(text, v.bottom_line + 1, file, &length)) return;
    prepare_display_line(text, length);
    ++v.bottom_line;
    window_goto(page_last_row(), PAGE_TEXT_COLUMN);
    window_scroll(page_last_row(), 1);
    draw_line(page_last_row(), text, display_text_chars());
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
  if (page_in_cells()) {
    if (!draw_page_line(0, above, file)) return;
  } else {
    char text[DISPLAY_BUFFER_SIZE];
    int length;
    if (!read_display_line(text, above, file, &length)) return;
    prepare_display_line(text, length);
    draw_line(0, text, display_text_chars());
  }
  window_goto(0, PAGE_TEXT_COLUMN);
  if (v.rows_shown == page_rows())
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
  fill_page(std::max(top - (page_rows() - 1), 1), file);
  show_line_status();
}

void half_page_down(line_file *file) {
  if (browse_view.bottom_line >= line_count()) {
    timed_note(END_NOTE);
    return;
  }
  fill_page(std::min(view_top_line() + page_rows() / 2, browse_view.bottom_line), file);
  show_line_status();
}

void half_page_up(line_file *file) {
  int top = view_top_line();
  if (top == 1 || line_count() == 0) {
    timed_note(TOP_NOTE);
    return;
  }
  fill_page(std::max(top - page_rows() / 2, 1), file);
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
  fill_page(std::max(line_count() - (page_rows() - 1), 1), file);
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
