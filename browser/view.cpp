// The view over the line index, the paging and the search.
#include "browser/view.h"

#include "browser/line_index.h"
#include "browser/paging.h"
#include "browser/search.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace {

struct view_data {
  line_file file;
  bool open;
  window_handle page_window;
  bool grows;          // view_options.grows
  int64_t seen_size;   // the file's size when it was last indexed
};
view_data view = {{-1, 0, 0, 0, false, false, {}}, false, 0, false, 0};

// The size is asked of the open descriptor, not of a path. A failed fstat gives -1, which
// view_grow takes as no growth, since -1 is never above seen_size.
int64_t file_size() {
  struct stat st;
  return fstat(view.file.fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}
// Ascending by offset, because both drawing routines find their first span by binary search.
// Opening or closing a file leaves the list alone; view_mark_spans replaces it.
std::vector<view_span> spans;  // view_mark_spans

// The low byte is the upper-case letter (0x53 is 'S'), so view_key folds the letter's case before
// it compares.
constexpr uint16_t KEY_S = 0x1F53;
constexpr uint16_t KEY_N = 0x314E;
constexpr uint16_t CASE_STEP = 'a' - 'A';    // lower-case letter to upper case
constexpr uint16_t CHARACTER_MASK = 0x00FF;  // the character code of a key

// The keys of view_key: a search command or a movement.
enum key_command { COMMAND_SEARCH, COMMAND_NEXT_HIT, COMMAND_MOVE, COMMAND_SEARCH_BACK };
struct key_action {
  uint16_t key;
  key_command command;
  view_motion motion;    // for COMMAND_MOVE
  bool discard_waiting;  // keys already typed are thrown away first
};
// Searched before CHARACTER_ACTIONS. The one-line movements keep waiting keys, so repeated presses
// all count; page jumps and sideways shifts drop them.
constexpr key_action KEY_ACTIONS[] = {
    {KEY_S, COMMAND_SEARCH, VIEW_LINE_DOWN, false},
    {KEY_N, COMMAND_NEXT_HIT, VIEW_LINE_DOWN, false},
    {KC_HOME, COMMAND_MOVE, VIEW_FIRST_PAGE, true},
    {KC_UP, COMMAND_MOVE, VIEW_LINE_UP, false},
    {KC_PGUP, COMMAND_MOVE, VIEW_PAGE_UP, true},
    {KC_LEFT, COMMAND_MOVE, VIEW_SHIFT_LEFT, true},
    {KC_RIGHT, COMMAND_MOVE, VIEW_SHIFT_RIGHT, true},
    {KC_END, COMMAND_MOVE, VIEW_LAST_PAGE, true},
    {KC_DOWN, COMMAND_MOVE, VIEW_LINE_DOWN, false},
    {KC_PGDN, COMMAND_MOVE, VIEW_PAGE_DOWN, true},
};

// draw_spans for row R, showing line N (bytes START..END of the file), when
// lines are laid out in cells: each span's bytes recoloured in the cells
// that show them.
void draw_spans_in_cells(int r, int n, int64_t start, int64_t end) {
  // Static, so the buffer stays off the stack; its contents last until the next row is drawn.
  static char line[LINE_BUFFER_SIZE];
  int length;
  if (!read_search_line(line, n, &view.file, &length)) return;
  // Finds the first span that ends after START. With spans 10-14 and 20-24 and START 15, the first
  // ends at 15 and is passed over, the second is taken. This needs the spans' ends to ascend as
  // their offsets do.
  auto first = std::lower_bound(spans.begin(), spans.end(), start,
                                [](const view_span &s, int64_t at) { return s.offset + s.length <= at; });
  for (auto s = first; s != spans.end() && s->offset < end; ++s) {
    // A span may begin on an earlier line or run on into a later one, so it is cut to this line
    // and made relative to its first byte.
    int from = static_cast<int>(std::max<int64_t>(s->offset, start) - start);
    int to = static_cast<int>(std::min<int64_t>(s->offset + s->length, end) - start);
    // In this layout column_shift counts cells, so it is taken off after the bytes are turned into
    // cells. A span in cells 12 to 24 under a shift of 20 gives -8 and 5, and the loop below
    // recolours cells 0 to 4.
    int first_cell = page_cell_column(line, length, from) - browse_view.column_shift;
    int last_cell = page_cell_column(line, length, to) - browse_view.column_shift;
    for (int c = std::max(first_cell, 0); c < std::min(last_cell, display_read_chars()); ++c)
      window_recolour(r, PAGE_TEXT_COLUMN + c, PAGE_MARK_ATTR);
  }
}

// Recolours the cells of the marked spans on the page's rows. A row shows
// its line's bytes from column_shift on (carriage returns are dropped, so
// a span after a lone one within a line shows one column early).
void draw_spans() {
  if (spans.empty() || !view.open) return;
  // A page window of 0 means none is attached; drawing then goes to whichever window is active.
  if (view.page_window != 0 && window_active() != view.page_window)
    window_activate(view.page_window);
  int top = view_top_line();
  for (int r = 0; r < browse_view.rows_shown; ++r) {
    // The line's bytes run up to the start of the next line. A negative start means there is no
    // such line, and the row is skipped.
    int64_t start = line_offset(top + r);
    int64_t end = line_offset(top + r + 1);
    if (start < 0 || end < start) continue;
    if (page_in_cells()) {
      draw_spans_in_cells(r, top + r, start, end);
      continue;
    }
    // Here one byte takes one cell, so the shift is a number of bytes. A line starting at 100 with
    // a shift of 8 shows byte 108 first, and a span at 110 is marked from the third text cell.
    int64_t from = start + browse_view.column_shift;
    int64_t to = std::min<int64_t>(end, from + display_read_chars());
    auto first = std::lower_bound(spans.begin(), spans.end(), from,
                                  [](const view_span &s, int64_t at) { return s.offset + s.length <= at; });
    for (auto s = first; s != spans.end() && s->offset < to; ++s) {
      for (int64_t at = std::max(s->offset, from); at < std::min(s->offset + s->length, to); ++at) {
        int col = PAGE_TEXT_COLUMN + static_cast<int>(at - from);
        // The character is read back from the screen and written again in the mark colour.
        // kit_cell_at takes screen positions, so 1 is added for the border in both directions;
        // this relies on the page window standing at VIEW_WINDOW_TOP and VIEW_WINDOW_LEFT.
        kit_cell cell = kit_cell_at(VIEW_WINDOW_TOP + 1 + r, VIEW_WINDOW_LEFT + 1 + col);
        window_put_char(r, col, PAGE_MARK_ATTR, static_cast<char>(cell.ch));
      }
    }
  }
  window_goto(0, PAGE_TEXT_COLUMN);
}

// Movement actions by view_motion.
void (*const MOTIONS[])(line_file *) = {
    line_down, line_up, page_down, page_up, go_first_page, go_last_page, shift_right, shift_left,
    half_page_down, half_page_up,
};

// Indexes the file just opened.
view_open_result index_opened_file() {
  browse_view.bottom_line = 1;
  // Taken before indexing, so bytes that arrive while the index is being built still count as
  // growth at the next view_grow.
  view.seen_size = view.grows ? file_size() : 0;
  bool indexed = build_line_index(&view.file);
  search_clear_target();
  page_set_marks(nullptr, 0);
  // The file must be closed here: view.open is still false, so view_close would pass it by.
  if (!indexed) {
    line_file_close(&view.file);
    return VIEW_READ_ERROR;
  }
  view.open = true;
  return VIEW_OPENED;
}

}  // namespace

// Call this before opening a file, since the index and seen_size are set up at opening.
void view_set_options(const view_options &options) {
  view.grows = options.grows;
  line_index_set_unlimited(options.all_lines);
  page_set_layout(options.utf8, options.tab_width);
}

// The old file is closed before the new one is tried, so a failure leaves nothing open.
view_open_result view_open(const char *path) {
  view_close();
  if (line_file_open(path, &view.file) != LINE_OPEN_OK) return VIEW_MISSING;
  return index_opened_file();
}

view_open_result view_open_fd(int fd) {
  view_close();
  if (line_file_adopt(fd, &view.file) != LINE_OPEN_OK) return VIEW_MISSING;
  return index_opened_file();
}

void view_close() {
  if (!view.open) return;
  line_file_close(&view.file);
  view.open = false;
}

bool view_is_open() { return view.open; }

// With 21 page rows the top border is row 0, the text rows 1 to 21 and the bottom border row 22.
int view_window_bottom() { return VIEW_WINDOW_TOP + page_rows() + 1; }
int view_window_right() { return kit_cols() - 1; }

// The window is not attached here; the caller passes the handle to view_attach.
window_handle view_open_page_window() {
  return window_open(VIEW_WINDOW_TOP, VIEW_WINDOW_LEFT, view_window_bottom(), view_window_right(),
                     BORDER_SINGLE, VIEW_BORDER_ATTR, VIEW_TEXT_ATTR);
}

// The window is reshaped before the page is drawn, and view_show_line clamps the top line by the
// new page height.
void view_fit_screen() {
  if (view.page_window == 0) return;
  window_reshape(view.page_window, VIEW_WINDOW_TOP, VIEW_WINDOW_LEFT, view_window_bottom(),
                 view_window_right());
  if (view.open) view_show_line(view_top_line());
}

void view_attach(const view_windows &windows) {
  view.page_window = windows.page;
  page_line_status_window = windows.line_status;
  search_status_window = windows.search_status;
}

void view_show_line(int n) {
  if (view.page_window != 0 && window_active() != view.page_window)
    window_activate(view.page_window);
  // The last page is a full one: 100 lines on 21 rows give 80 as the last top line, showing 80 to
  // 100. A file shorter than the page gives 1, which also keeps the clamp's bounds in order.
  int last_top = std::max(line_count() - (page_rows() - 1), 1);
  fill_page(std::clamp(n, 1, last_top), &view.file);
  show_line_status();
  // Comes after fill_page, which would otherwise draw over the marks.
  draw_spans();
}

void view_show_offset(int64_t offset) { view_show_line(std::max(line_at_offset(offset), 1)); }

void view_go_to_line(int n) {
  view_show_line(n);
  browse_view.view_moved = true;
}

// MOTION is the index into MOTIONS, so that table and the view_motion enum must keep the same
// order; VIEW_SHIFT_RIGHT is 6 and finds shift_right.
void view_move(view_motion motion) {
  MOTIONS[motion](&view.file);
  browse_view.view_moved = true;
  draw_spans();
}

void view_ask_and_search() {
  search_command(&view.file);
  draw_spans();
}

void view_ask_and_search_back() {
  search_back_command(&view.file);
  draw_spans();
}

void view_search(const char *target, int first) {
  const char *words[] = {target};
  view_search_words(words, 1, first);
}

void view_search_words(const char *const *words, int count, int first) {
  // Done while the old words are still set, before search_set_words replaces them.
  search_unmark_hit(&view.file);
  search_set_words(words, count);
  show_search_status(SEARCH_STATUS_SHOW, search_target());
  // Switched on for this search alone and off again below, so searches started by a key keep their
  // own behaviour.
  search_clear_status_on_miss(true);
  search_from(first > 0 ? first : view_top_line(), &view.file);
  search_clear_status_on_miss(false);
  show_search_status(SEARCH_STATUS_CLEAR, search_target());
  cursor_hide();
  draw_spans();
}

void view_next_hit() {
  next_hit_command(&view.file);
  draw_spans();
}

void view_previous_hit() {
  previous_hit_command(&view.file);
  draw_spans();
}

namespace {

// The keys a user of less reaches for, beside the ones of KEY_ACTIONS, by
// the character typed (letter case as typed); each stands for a command or
// a movement of KEY_ACTIONS. A number typed before g, <, G or > goes to that
// line instead.
struct character_action {
  char ch;
  key_command command;
  view_motion motion;
  bool discard_waiting;
};
// A control character is its letter's code less 64: Ctrl-F is 6, Ctrl-B is 2.
constexpr char CTRL_F = 'F' - '@', CTRL_B = 'B' - '@';
constexpr character_action CHARACTER_ACTIONS[] = {
    {' ', COMMAND_MOVE, VIEW_PAGE_DOWN, true},     {'f', COMMAND_MOVE, VIEW_PAGE_DOWN, true},
    {'b', COMMAND_MOVE, VIEW_PAGE_UP, true},       {'j', COMMAND_MOVE, VIEW_LINE_DOWN, false},
    {'e', COMMAND_MOVE, VIEW_LINE_DOWN, false},    {'\r', COMMAND_MOVE, VIEW_LINE_DOWN, false},
    {'\n', COMMAND_MOVE, VIEW_LINE_DOWN, false},   {'k', COMMAND_MOVE, VIEW_LINE_UP, false},
    {'y', COMMAND_MOVE, VIEW_LINE_UP, false},      {'g', COMMAND_MOVE, VIEW_FIRST_PAGE, true},
    {'<', COMMAND_MOVE, VIEW_FIRST_PAGE, true},    {'G', COMMAND_MOVE, VIEW_LAST_PAGE, true},
    {'>', COMMAND_MOVE, VIEW_LAST_PAGE, true},     {'/', COMMAND_SEARCH, VIEW_LINE_DOWN, false},
    {'n', COMMAND_NEXT_HIT, VIEW_LINE_DOWN, false},
    {'?', COMMAND_SEARCH_BACK, VIEW_LINE_DOWN, false},
    {'d', COMMAND_MOVE, VIEW_HALF_PAGE_DOWN, true},  {'u', COMMAND_MOVE, VIEW_HALF_PAGE_UP, true},
    {CTRL_F, COMMAND_MOVE, VIEW_PAGE_DOWN, true},     {CTRL_B, COMMAND_MOVE, VIEW_PAGE_UP, true},
};
// Fits an int with room to spare; view_show_line clamps such a number to the last page.
constexpr int MAX_TYPED_LINE = 2000000000;

// The number typed so far before a g or G; -1 when none.
int typed_number = -1;

void run_command(key_command command, view_motion motion, bool discard_waiting) {
  if (discard_waiting) key_flush();
  switch (command) {
    case COMMAND_SEARCH: view_ask_and_search(); break;
    case COMMAND_NEXT_HIT: view_next_hit(); break;
    case COMMAND_SEARCH_BACK: view_ask_and_search_back(); break;
    case COMMAND_MOVE: view_move(motion); break;
  }
}

// A key that is none of KEY_ACTIONS, by its character C.
bool character_key(char c) {
  if (c >= '0' && c <= '9') {
    int digit = c - '0';
    // The limit is tested before multiplying, so the int cannot overflow. 1, 2, 5 gives 1, 12,
    // 125; 200000000 followed by 5 exceeds 199999999 and becomes MAX_TYPED_LINE, where further
    // digits leave it.
    typed_number = typed_number < 0                                   ? digit
                   : typed_number > (MAX_TYPED_LINE - digit) / 10 ? MAX_TYPED_LINE
                                                                      : typed_number * 10 + digit;
    return true;
  }
  // Any character but a digit ends the number, used or not: 5 then j moves one line, and a later g
  // goes to the first page.
  int number = typed_number;
  typed_number = -1;
  for (const character_action &entry : CHARACTER_ACTIONS) {
    if (entry.ch != c) continue;
    if (number >= 0 && (entry.motion == VIEW_FIRST_PAGE || entry.motion == VIEW_LAST_PAGE) &&
        entry.command == COMMAND_MOVE) {
      key_flush();
      view_go_to_line(number);
      draw_spans();
    } else {
      run_command(entry.command, entry.motion, entry.discard_waiting);
    }
    return true;
  }
  return false;
}

}  // namespace

bool view_key(uint16_t key) {
  // Kept unfolded for character_key, where g and G are different commands.
  uint16_t typed = key;
  uint8_t low = static_cast<uint8_t>(key & CHARACTER_MASK);
  // Changes the low byte alone: 0x1F73 becomes 0x1F53, which is KEY_S.
  if (low >= 'a' && low <= 'z') key = static_cast<uint16_t>(key - CASE_STEP);
  for (const key_action &entry : KEY_ACTIONS) {
    if (entry.key != key) continue;
    // A number applies to the character keys alone, so 12 followed by End still shows the last
    // page.
    typed_number = -1;
    run_command(entry.command, entry.motion, entry.discard_waiting);
    return true;
  }
  // Extended keys have no character.
  if ((typed & CHARACTER_MASK) != 0 && character_key(static_cast<char>(typed & CHARACTER_MASK)))
    return true;
  typed_number = -1;
  return false;
}

void view_key_reset() { typed_number = -1; }

// A negative COUNT is taken as 0. Nothing is drawn here: new marks appear, and old ones go, when
// the page is next drawn.
void view_mark_spans(const view_span *spans_given, int count) {
  spans.assign(spans_given, spans_given + std::max(count, 0));
}

void view_show_span(const view_span &span) {
  int line = std::max(line_at_offset(span.offset), 1);
  int64_t start = line_offset(line);
  // The column just past the span's end, in bytes: offset 1040 and length 6 in a line starting at
  // 1000 give 46. In the cell layout it is turned into cells below, unless the line cannot be
  // read.
  int end_column = static_cast<int>(span.offset - start) + span.length;
  if (page_in_cells()) {
    static char text[LINE_BUFFER_SIZE];
    int length;
    if (read_search_line(text, line, &view.file, &length))
      end_column = page_cell_column(text, length, end_column);
  }
  // Fitted before any drawing, so that either redraw below uses the new shift. A changed shift
  // needs a redraw even when the line is already on the page.
  bool shifted = fit_shift_to_hit(end_column);
  bool on_page = line >= view_top_line() && line <= browse_view.bottom_line;
  if (!on_page) {
    view_show_line(line);
  } else if (shifted) {
    view_show_line(view_top_line());
  }
  browse_view.view_moved = true;
}

void view_highlight(const char *const *words, int count) { page_set_marks(words, count); }

int view_grow() {
  if (!view.open || !view.grows) return 0;
  int64_t size = file_size();
  // A file that shrank, or whose size cannot be read, adds nothing, and seen_size keeps its old
  // value.
  if (size <= view.seen_size) return 0;
  view.seen_size = size;
  int added = line_index_extend(&view.file);
  // A page with blank rows below the file's last line takes the new lines.
  if (added > 0 && browse_view.rows_shown < page_rows()) {
    if (view.page_window != 0 && window_active() != view.page_window)
      window_activate(view.page_window);
    // The same top line is kept, so the text already on the page stays in place and the new lines
    // fill the rows below.
    fill_page(std::max(view_top_line(), 1), &view.file);
    show_line_status();
    draw_spans();
  }
  return added;
}

int64_t view_page_end_offset() {
  if (!view.open || browse_view.rows_shown == 0) return 0;
  // The end of the bottom line is the start of the one after it; a negative answer becomes 0.
  return std::max<int64_t>(line_offset(browse_view.bottom_line + 1), 0);
}

bool view_shows_last_line() { return view.open && browse_view.bottom_line >= line_count(); }

int view_top_line_number() { return view_top_line(); }

int view_page_rows() { return page_rows(); }

int view_line_of_offset(int64_t offset) { return std::max(line_at_offset(offset), 1); }

int view_line_count() { return line_count(); }

bool view_truncated() { return index_truncated(); }
