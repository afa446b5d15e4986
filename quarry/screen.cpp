// Layout, drawing and the key loop of the search screen.
#include "quarry/screen.h"

#include "ui/util/list.h"
#include "finder/path_filter.h"
#include "finder/query.h"
#include "format/word_cut.h"
#include "quarry/cell_text.h"
#include "quarry/context.h"
#include "quarry/document.h"
#include "quarry/editor.h"
#include "quarry/help.h"
#include "quarry/legend_row.h"
#include "quarry/list_model.h"
#include "quarry/paths.h"
#include "quarry/preview.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int STATUS_LEFT_WIDTH = 55;  // the counts or a note

// List row: " NNNNN  file-name.......... HHHHH  title..."
constexpr int NUMBER_WIDTH = 5;
constexpr int FILE_WIDTH = 18;
constexpr int FILE_COLUMN = 1 + NUMBER_WIDTH + 2;
constexpr int HITS_WIDTH = 5;

constexpr char QUERY_LABEL[] = "Words:";
constexpr char LIST_TITLE[] = " Documents ";
constexpr char PREVIEW_TITLE[] = " Preview ";
constexpr char EMPTY_QUERY[] = "Type words to look them up";
constexpr char NOTHING_FOUND[] = "Nothing found";
constexpr char TEXT_MISSING[] = "The text file cannot be read";

// The keys the legend row has no room for, on the list's top border.
constexpr char MORE_KEYS[] = " [?]=Keys  [F4]=Edit ";
constexpr uint32_t ELLIPSIS_CODE = 0x2026;
constexpr char HELP_TITLE[] = "Keys in the list";

constexpr quarry_help_row HELP_ROWS[] = {
    {"typing", "the list follows the words (the last a prefix)"},
    {"Up Down PgUp PgDn", "move in the list"},
    {"Home End", "the first, the last document"},
    {"Enter", "open the document at its first hit"},
    {"F4", "the first hit in $VISUAL, else $EDITOR, else vi"},
    {"Tab", "documents with all the words (AND) or any (OR)"},
    {"Ctrl-O", "relevance order or document order"},
    {"Left Right", "move in the field"},
    {"Ctrl-A Ctrl-E", "to the start, to the end of the field"},
    {"Backspace Delete", "remove a character"},
    {"Ctrl-W", "remove the word before the cursor"},
    {"Ctrl-U", "clear the field"},
    {"? F1", "these keys"},
    {"Esc, q", "end (q only with an empty field)"},
};

constexpr quarry_legend_key LEGEND_KEYS[] = {
    {KC_UP, "\x18"},           {KC_DOWN, "\x19"},          {KC_PGUP, "[PgUp]"},
    {KC_PGDN, "[PgDn]"},       {KC_ENTER, "[Enter]=Open"}, {KC_TAB, "[Tab]=AND/OR"},
    {QUARRY_KEY_CTRL_O, "[^O]=Order"}, {KC_ESC, "[Esc]=End"},
};

struct screen_state {
  quarry_search *search = nullptr;
  quarry_layout layout = QUARRY_FIRST_LAYOUT;  // the windows' places now
  window_handle query_window = 0, list_window = 0, preview_window = 0, legend_window = 0;
  char field[QUARRY_FIELD_WIDTH + 1] = {};
  record_list legend{};
  bool start_at_end = false;  // the first key moves the cursor to the end of the text
  std::deque<uint16_t> pending;  // field keys a key of the screen stands for, not yet given
  std::string list_folder;    // the folder the index's list of files was made in
  std::string note;           // why the editor key did nothing or what went wrong, until the next key

  // What the list and the preview show.
  quarry_list_model list;       // the rows, the current and the top row, the query looked up
  bool list_drawn = false;
  bool preview_drawn = false;
  bool have_document = false;
  quarry_document document;     // the current row's, once previewed

  bool failed = false;
  std::string message;
};
screen_state state;

// ---- drawing ------------------------------------------------------------------

// The file shown for a document in WIDTH cells: its path from the list's
// folder on, shortened from the left; CUT tells that it was.
std::string shown_file(const lookup_document &d, int width, bool &cut) {
  cut = false;
  if (!d.in_table) return "?";
  std::string path = quarry_relative_path(d.path, state.list_folder);
  cut = path.size() > static_cast<size_t>(width);
  return quarry_fitted_path(path, width);
}

// Draws the list window's rows from the current top.
void draw_list() {
  quarry_search &search = *state.search;
  const std::vector<quarry_row> &rows = state.list.rows();
  window_activate(state.list_window);
  for (int r = 0; r < state.layout.list_rows; r++) {
    size_t at = state.list.top() + static_cast<size_t>(r);
    if (at >= rows.size()) {
      quarry_put_text(r, 0, state.layout.inside_cols, QUARRY_TEXT_ATTR, "");
      continue;
    }
    const quarry_row &row = rows[at];
    lookup_document d = quarry_name(search, row.number);
    bool cut = false;
    std::string file = shown_file(d, FILE_WIDTH, cut);
    file.resize(FILE_WIDTH, ' ');
    std::string text(1, ' ');
    text.append(quarry_right_aligned(row.number, NUMBER_WIDTH)).append(2, ' ').append(file);
    text.append(1, ' ').append(quarry_right_aligned(row.hits, HITS_WIDTH)).append(2, ' ').append(d.title);
    uint8_t attr = at == state.list.current() ? QUARRY_CURRENT_ATTR : QUARRY_TEXT_ATTR;
    quarry_put_text(r, 0, state.layout.inside_cols, attr, text);
    if (cut) window_put_wide(r, FILE_COLUMN, attr, ELLIPSIS_CODE, false);
  }
  state.list_drawn = true;
}

// Writes LEFT on the status row and the mode and order at its right; a
// LEFT too long for its part takes the whole row, cut at its end.
void draw_status_text(const std::string &left) {
  quarry_search &search = *state.search;
  const int right_end = state.layout.inside_cols;  // the mode and order end in this column
  window_activate(state.legend_window);
  if (left.size() > static_cast<size_t>(STATUS_LEFT_WIDTH)) {
    quarry_put_text(1, QUARRY_STATUS_COLUMN, right_end - QUARRY_STATUS_COLUMN + 1,
             QUARRY_LEGEND_ATTR, left);
    return;
  }
  quarry_put_text(1, QUARRY_STATUS_COLUMN, STATUS_LEFT_WIDTH, QUARRY_LEGEND_ATTR, left);
  std::string mode = std::string(search.any ? "OR" : "AND") + ", " +
                     (search.by_relevance ? "relevance order" : "document order");
  int width = right_end - (QUARRY_STATUS_COLUMN + STATUS_LEFT_WIDTH) + 1;
  std::string right(static_cast<size_t>(width) - std::min(mode.size(), static_cast<size_t>(width)),
                    ' ');
  quarry_put_text(1, QUARRY_STATUS_COLUMN + STATUS_LEFT_WIDTH, width, QUARRY_LEGEND_ATTR, right + mode);
}

std::string plural(uint64_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The status row: the counts and time, or why nothing shows.
void draw_status() {
  quarry_search &search = *state.search;
  std::string left;
  std::string notes;
  for (const std::string &note : search.notes) notes += (notes.empty() ? "" : "; ") + note;
  if (query_field_words(search.query_text, false).empty()) {
    left = EMPTY_QUERY;
  } else if (!search.looked_up) {
    left = notes;
  } else if (search.rows.empty()) {
    left = notes.empty() ? std::string(NOTHING_FOUND) : std::string(NOTHING_FOUND) + ": " + notes;
  } else {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f ms", search.milliseconds);
    left = plural(search.rows.size(), "document", "documents") + ", " +
           plural(search.total_hits, "hit", "hits") + ", " + time;
    if (!notes.empty()) left += "; " + notes;
    if (state.have_document && !state.document.readable) {
      left = TEXT_MISSING;
    } else if (state.have_document && state.document.changed) {
      left = QUARRY_TEXT_CHANGED;
    }
  }
  if (!search.problem.empty()) left = search.problem;
  if (!state.note.empty()) left = state.note;
  draw_status_text(left);
}

// The current row's document, opened once until the row changes or its
// text is to be read again; null when the list is empty.
quarry_document *current_document() {
  if (!state.list.has_current()) return nullptr;
  if (!state.have_document) {
    state.document = quarry_open_document(*state.search, state.list.current_row().number);
    state.have_document = true;
  }
  return &state.document;
}

// Draws the preview of the current row; gives up, leaving it to be drawn
// again, when a key comes while its text is read.
void draw_preview() {
  std::vector<quarry_line> lines;
  quarry_document *current = current_document();
  if (current) {
    bool interrupted = false;
    lines = quarry_hit_lines(*current, state.layout.preview_rows, key_waiting, interrupted);
    if (interrupted) return;
  }
  int preview_rows = state.layout.preview_rows;
  int context = quarry_preview_context(preview_rows);
  bool interrupted = false;
  std::vector<quarry_preview_row> rows =
      quarry_context_rows(state.document, lines, context, preview_rows, key_waiting, interrupted);
  if (interrupted) return;
  window_activate(state.preview_window);
  quarry_draw_preview(rows, state.layout.inside_cols);
  quarry_draw_preview_place(current, lines, state.list_folder);
  state.preview_drawn = true;
  draw_status();
}

// ---- the query ----------------------------------------------------------------

// The field's text without its trailing blanks, and whether the cursor
// stands right after its last word.
// Cells the first BYTES bytes of the field take (a UTF-8 character one).
int field_cells(int bytes) {
  int cells = 0;
  uint32_t code;
  for (int i = 0; i < bytes; ++cells) i += kit_utf8_unit(state.field + i, QUARRY_FIELD_WIDTH - i, &code);
  return cells;
}

// The byte of the field that shows in cell CELL (the field's length past
// its last unit).
int field_byte_of_cell(int cell) {
  int i = 0;
  uint32_t code;
  for (; cell > 0 && i < QUARRY_FIELD_WIDTH; --cell)
    i += kit_utf8_unit(state.field + i, QUARRY_FIELD_WIDTH - i, &code);
  return i;
}

std::string field_text(bool &cursor_at_end) {
  std::string text(state.field, strnlen(state.field, QUARRY_FIELD_WIDTH));
  text.erase(text.find_last_not_of(' ') + 1);
  int row = 0, col = 0;
  cursor_read(&row, &col);
  int field_left = QUARRY_FIELD_COLUMN + 1;  // screen column: the border comes first
  cursor_at_end = !text.empty() && col - field_left == field_cells(static_cast<int>(text.size()));
  return text;
}

// Looks the field up when it, the cursor's place at its end or the mode
// changed since the last look-up, and draws the list and the preview that
// are due; each waits while a key is waiting.
void bring_up_to_date() {
  quarry_search &search = *state.search;
  bool at_end = false;
  std::string text = field_text(at_end);
  bool prefix = at_end;
  if (state.list.stale(text, prefix)) {
    if (key_waiting()) return;
    state.list.forget();
    try {
      quarry_look_up(search, text, prefix, key_waiting);
    } catch (const lookup_stopped &) {
      return;  // overtaken by the key that is waiting; looked up again after it
    }
    if (search.rows_kept) {
      // the list as it was (a quote or group still open, or a mistake the
      // status row names)
      state.list.kept(text, prefix);
      if (state.list_drawn) draw_status();
    } else {
      state.list.looked_up(text, prefix);
      state.list_drawn = false;
      state.preview_drawn = false;
      state.have_document = false;
    }
  }
  if (!state.list_drawn) {
    draw_list();
    draw_status();
  }
  if (!state.preview_drawn) {
    if (key_waiting()) return;
    draw_preview();
  }
}

// ---- keys -----------------------------------------------------------------------

// When MOVED (the current row is another one), the list and the preview
// are due.
void current_moved(bool moved) {
  if (!moved) return;
  state.list_drawn = false;
  state.preview_drawn = false;
  state.have_document = false;
}

// F4: the current document's first hit (its first line when none shows)
// in the editor; the preview and the list are read again afterwards.
void edit_current() {
  if (!current_document()) return;
  if (!state.document.readable) {
    state.note = TEXT_MISSING;
    draw_status();
    return;
  }
  std::vector<quarry_line> lines = quarry_hit_lines(state.document, 1);
  state.note = quarry_edit(state.document.path, lines.empty() ? 1 : lines.front().number);
  state.list_drawn = false;
  state.preview_drawn = false;
  state.have_document = false;
  draw_status();
}

// Ctrl-W: as many Backspaces as take away the blanks before the cursor and
// the word before them (one a character, however many bytes it holds).
void remove_word_before_cursor() {
  int row = 0, col = 0;
  cursor_read(&row, &col);
  int at = field_byte_of_cell(std::clamp(col - (QUARRY_FIELD_COLUMN + 1), 0, QUARRY_FIELD_WIDTH));
  int from = at;
  while (from > 0 && state.field[from - 1] == ' ') from--;
  while (from > 0 && state.field[from - 1] != ' ') from--;
  int characters = field_cells(at) - field_cells(from);
  state.pending.insert(state.pending.end(), static_cast<size_t>(characters), KC_BACKSPACE);
}

// The cursor stands in or right after a word "path:GLOB" of the field.
bool cursor_in_path_word() {
  int row = 0, col = 0;
  cursor_read(&row, &col);
  int at = std::clamp(col - (QUARRY_FIELD_COLUMN + 1), 0, QUARRY_FIELD_WIDTH);
  int from = at;
  while (from > 0 && state.field[from - 1] != ' ') from--;
  return std::string_view(state.field + from, static_cast<size_t>(at - from))
      .starts_with(PATH_FILTER_WORD);
}

void open_current() {
  if (!current_document()) return;
  int row = 0, col = 0;
  cursor_read(&row, &col);
  bool shown = quarry_view_document(state.document);
  cursor_place(row, col);
  // The editor may have changed the text meanwhile: the preview reads it again.
  state.preview_drawn = false;
  state.have_document = false;
  if (!shown) draw_status();
}

// Handles KEY when it is the screen's own; false when the field is to
// edit with it.
bool screen_key(uint16_t key, int *done) {
  quarry_list_model &list = state.list;
  if (!state.note.empty()) {
    state.note.clear();
    draw_status();
  }
  switch (key) {
    case KC_ESC: *done = 1; return true;
    case KC_UP: current_moved(list.move_by(-1)); return true;
    case KC_DOWN: current_moved(list.move_by(1)); return true;
    case KC_PGUP: current_moved(list.page_up()); return true;
    case KC_PGDN: current_moved(list.page_down()); return true;
    case KC_HOME: current_moved(list.first()); return true;
    case KC_END: current_moved(list.last()); return true;
    case KC_TAB:
      list.toggle_mode();
      draw_status();
      return true;
    case QUARRY_KEY_CTRL_O:
      if (list.toggle_order()) state.list_drawn = false;
      draw_status();
      return true;
    case KC_ENTER: open_current(); return true;
    case QUARRY_KEY_EDIT: edit_current(); return true;
    case QUARRY_KEY_HELP: quarry_show_keys(HELP_TITLE, HELP_ROWS, std::size(HELP_ROWS)); return true;
    case QUARRY_KEY_CTRL_A: state.pending.push_back(KC_HOME); return true;
    case QUARRY_KEY_CTRL_E: state.pending.push_back(KC_END); return true;
    case QUARRY_KEY_CTRL_U:
      state.pending.push_back(KC_HOME);
      state.pending.insert(state.pending.end(), QUARRY_FIELD_WIDTH, KC_DELETE);
      return true;
    case QUARRY_KEY_CTRL_W: remove_word_before_cursor(); return true;
    case KC_SHIFT_TAB: return true;
    default: break;
  }
  // '?' is no part of any word, so it is free for the keys, but in a
  // path:GLOB word it matches one character.
  if ((key & 0xFF) == '?' && !cursor_in_path_word()) {
    quarry_show_keys(HELP_TITLE, HELP_ROWS, std::size(HELP_ROWS));
    return true;
  }
  if (key == QUARRY_KEY_Q_LOWER || key == QUARRY_KEY_Q_UPPER) {
    bool at_end = false;
    if (field_text(at_end).empty()) {
      *done = 1;
      return true;
    }
  }
  return false;
}

void fit_screen();

// The key source of the entry form: keys of the screen are handled here,
// the rest go to the field.
uint16_t screen_keys(int *done) {
  if (state.start_at_end) {
    state.start_at_end = false;
    return KC_END;
  }
  int row = 0, col = 0;
  cursor_read(&row, &col);
  for (;;) {
    if (!state.pending.empty()) {
      uint16_t key = state.pending.front();
      state.pending.pop_front();
      return key;
    }
    // The terminal changed its size (here or while a document was open).
    if (state.layout.rows != kit_rows() || state.layout.cols != kit_cols()) {
      fit_screen();
      cursor_place(row, col);  // where it stood in the field: the look-up depends on it
    }
    try {
      bring_up_to_date();
    } catch (const index_error &error) {
      state.failed = true;
      state.message = error.what();
      *done = 1;
      return KC_ESC;
    }
    cursor_place(row, col);
    cursor_show();
    uint16_t key = key_get();
    if (key == KC_RESIZE) continue;
    try {
      if (!screen_key(key, done)) return key;
    } catch (const index_error &error) {
      state.failed = true;
      state.message = error.what();
      *done = 1;
    }
    if (*done) return key;
    cursor_place(row, col);
  }
}

void open_windows() {
  const quarry_layout &l = state.layout = quarry_layout_now();
  state.list.resize(l.list_rows);
  state.legend_window = quarry_open_legend(LEGEND_KEYS, std::size(LEGEND_KEYS), &state.legend);
  state.preview_window = window_open(l.preview_top, 0, l.preview_bottom, l.cols - 1,
                                     BORDER_SINGLE, QUARRY_BORDER_ATTR, QUARRY_TEXT_ATTR);
  window_title(PREVIEW_TITLE, TITLE_LEFT, QUARRY_BORDER_ATTR);
  state.list_window = window_open(l.list_top, 0, l.list_bottom, l.cols - 1,
                                  BORDER_SINGLE, QUARRY_BORDER_ATTR, QUARRY_TEXT_ATTR);
  window_title(LIST_TITLE, TITLE_LEFT, QUARRY_BORDER_ATTR);
  window_title(MORE_KEYS, TITLE_RIGHT, QUARRY_BORDER_ATTR);
  state.query_window = window_open(QUARRY_QUERY_TOP, 0, QUARRY_QUERY_BOTTOM, l.cols - 1,
                                   BORDER_SINGLE, QUARRY_BORDER_ATTR, QUARRY_TEXT_ATTR);
  window_print_at(0, 1, QUARRY_TEXT_ATTR, QUERY_LABEL);
}

// The windows laid out again for the screen's size now, their frames,
// titles, the legend and the field drawn again, the list and the preview
// due; the current row stays in the list. The query window is left active.
void fit_screen() {
  const quarry_layout &l = state.layout = quarry_layout_now();
  window_reshape(state.legend_window, l.legend_top, 0, l.legend_bottom, l.cols - 1);
  window_activate(state.legend_window);
  quarry_draw_legend(&state.legend);
  window_reshape(state.preview_window, l.preview_top, 0, l.preview_bottom, l.cols - 1);
  window_activate(state.preview_window);
  window_title(PREVIEW_TITLE, TITLE_LEFT, QUARRY_BORDER_ATTR);
  window_reshape(state.list_window, l.list_top, 0, l.list_bottom, l.cols - 1);
  window_activate(state.list_window);
  window_title(LIST_TITLE, TITLE_LEFT, QUARRY_BORDER_ATTR);
  window_title(MORE_KEYS, TITLE_RIGHT, QUARRY_BORDER_ATTR);
  window_reshape(state.query_window, QUARRY_QUERY_TOP, 0, QUARRY_QUERY_BOTTOM, l.cols - 1);
  window_activate(state.query_window);
  window_print_at(0, 1, QUARRY_TEXT_ATTR, QUERY_LABEL);
  window_print_at(0, QUARRY_FIELD_COLUMN, QUARRY_FIELD_ATTR, state.field);
  state.list.resize(l.list_rows);
  state.list_drawn = false;
  state.preview_drawn = false;
}

}  // namespace

quarry_layout quarry_layout_now() { return quarry_layout_for(kit_rows(), kit_cols()); }

quarry_end quarry_screen(quarry_search &search, const std::string &query, std::string &message) {
  state = screen_state{};
  state.search = &search;
  state.list = quarry_list_model(search, state.layout.list_rows);
  int saved_row = 0, saved_col = 0;
  cursor_read(&saved_row, &saved_col);
  screen_copy *saved = screen_save();
  cursor_hide();
  try {
    state.list_folder = search.set != nullptr ? quarry_set_list_folder(*search.set)
                                              : quarry_list_folder(*search.index);
  } catch (const index_error &error) {
    screen_restore(saved);
    cursor_place(saved_row, saved_col);
    cursor_show();
    message = error.what();
    return quarry_end::damaged;
  }
  open_windows();

  // The field holds what fits of the query read as UTF-8, as its words are
  // looked up (z\u00FCrich is zurich), bytes it cannot take as blanks.
  std::string typed = word_cut_utf8_text(query).substr(0, QUARRY_FIELD_WIDTH);
  for (char &c : typed) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
  }
  std::memcpy(state.field, typed.c_str(), typed.size() + 1);
  state.start_at_end = !typed.empty();
  if (typed.empty()) draw_status_text(EMPTY_QUERY);
  window_activate(state.query_window);
  form_begin(QUARRY_TEXT_ATTR, QUARRY_FIELD_ATTR);
  std::string templ(QUARRY_FIELD_WIDTH, '*');
  form_field(0, QUARRY_FIELD_COLUMN, state.field, templ.c_str(), 1);
  form_key_source(screen_keys);
  form_run();

  for (int i = 0; i < 4; i++) window_close();
  list_clear(&state.legend);
  screen_restore(saved);
  cursor_place(saved_row, saved_col);
  cursor_normal();
  cursor_show();
  if (state.failed) {
    message = state.message;
    return quarry_end::damaged;
  }
  return quarry_end::done;
}
