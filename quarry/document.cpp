// The document view over the browser's view module.
#include "quarry/document.h"

#include "browser/timed_note.h"
#include "ui/util/list.h"
#include "browser/view.h"
#include "finder/text_hits.h"
#include "quarry/editor.h"
#include "quarry/help.h"
#include "quarry/legend_row.h"
#include "quarry/paths.h"
#include "quarry/screen.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <unistd.h>

namespace {

// The windows beside the page, as browse lays them out: the status on the
// screen's last row.
constexpr int STATUS_LEFT = 0, STATUS_RIGHT = 65;
constexpr uint8_t STATUS_ATTR = 215;  // light grey on magenta, blinking (the search progress)
constexpr uint8_t NOTE_ATTR = 87;    // the status note, not blinking
constexpr uint8_t NO_BORDER_ATTR = 0;
constexpr int OPEN_WINDOWS = 3;
constexpr int NOTE_COLUMN = 1, NOTE_WIDTH = 64;

constexpr uint16_t KEY_N_UPPER = 0x314E, KEY_N_LOWER = 0x316E;
constexpr uint16_t KEY_P_UPPER = 0x1950, KEY_P_LOWER = 0x1970;
constexpr uint16_t KEY_Q_UPPER = 0x1051, KEY_Q_LOWER = 0x1071;
constexpr uint16_t KEY_V_LOWER = 0x2F76;   // the current hit in the editor, as less has it
constexpr uint16_t KEY_H_LOWER = 0x2368;   // the keys (as F1)
constexpr int PLACE_FROM = 2;              // the page's top border is free from this column
constexpr int HIT_ROW_DIVISOR = 3;         // a hit opens a third of the way down the page

constexpr char HELP_TITLE[] = "Keys in a document";
constexpr quarry_help_row HELP_ROWS[] = {
    {"N n", "the next hit of the look-up"},
    {"P p", "the previous hit"},
    {"v", "the current hit in $VISUAL, else $EDITOR, else vi"},
    {"Up Down j k", "one line"},
    {"PgDn Space f Ctrl-F", "a page down"},
    {"PgUp b Ctrl-B", "a page up"},
    {"d u", "half a page down, up"},
    {"Home End g G", "the first, the last page (120g: line 120)"},
    {"Left Right", "shift eight columns"},
    {"S /", "search forward, letter case ignored"},
    {"?", "search backward"},
    {"F1 h", "these keys"},
    {"Esc q", "back to the list"},
};

constexpr char LAST_HIT[] = "Last hit";
constexpr char FIRST_HIT[] = "First hit";

constexpr quarry_legend_key LEGEND_KEYS[] = {
    {KC_UP, "\x18"},          {KC_DOWN, "\x19"},        {KC_LEFT, "\x1b"},
    {KC_RIGHT, "\x1a"},       {KC_PGUP, "[PgUp]"},      {KC_PGDN, "[PgDn]"},
    {KC_HOME, "[HOME]"},      {KC_END, "[END]"},        {0x1F53, "[S]=Search"},
    {KEY_N_UPPER, "[N]/[P]=Hits"}, {KC_ESC, "[Esc]=List"},
};

struct document_state {
  window_handle status_window = 0, legend_window = 0, page_window = 0;
  record_list legend{};
  std::vector<view_span> spans;  // the hits that stand where the index says
  size_t current = 0;            // the hit shown last
  std::string note;              // what the status row says ("": the hit counts)
  std::string path;              // the text, as opened
  bool gone = false;             // the editor left no text to show: back to the list
};

// The line the editor opens: the current hit's when it shows on the page,
// else the page's top line.
int64_t editor_line(const document_state &state) {
  int top = view_top_line_number();
  if (!state.spans.empty()) {
    int line = view_line_of_offset(state.spans[state.current].offset);
    if (line >= top && line < top + view_page_rows()) return line;
  }
  return top;
}

// The page's top border names the file and the line of the current hit.
void draw_place(const document_state &state) {
  window_handle previous = window_active();
  window_activate(state.page_window);
  std::string line;
  if (!state.spans.empty())
    line = ", line " + std::to_string(view_line_of_offset(state.spans[state.current].offset));
  int width = quarry_border_text_end() - PLACE_FROM + 1 - 2 - static_cast<int>(line.size());
  std::string place(1, ' ');
  place.append(quarry_fitted_path(state.path, width, "...")).append(line).push_back(' ');
  quarry_border_text(PLACE_FROM, place);
  window_activate(previous);
}

// Shows the line that holds SPAN a third of the way down the page (or as
// near as the file's first and last pages allow), the shift fitted to it.
void show_hit_low(const view_span &span) {
  int line = view_line_of_offset(span.offset);
  view_show_line(line - view_page_rows() / HIT_ROW_DIVISOR);
  view_show_span(span);
}

// Opens the view over the text at PATH, opened as every text is opened
// (text_open); the view owns a descriptor of its own.
bool open_text_view(const std::string &path) {
  text_file text;
  std::string error;
  if (!text_open(path, text, error)) return false;
  int fd = dup(fileno(text.stream));
  text_close(text);
  return fd >= 0 && view_open_fd(fd) == VIEW_OPENED;
}

int64_t modification_time(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                                             st.st_mtim.tv_nsec
                                       : -1;
}

// v: the editor at the current hit. A text that the editor changed is
// read again at the same top line, without the marks of the index, which
// no longer stand where it says; one it removed ends the view.
void edit(document_state &state) {
  int64_t before = modification_time(state.path);
  std::string failed = quarry_edit(state.path, editor_line(state));
  int top = view_top_line_number();
  if (modification_time(state.path) != before) {
    if (!open_text_view(state.path)) {
      state.gone = true;
      return;
    }
    state.spans.clear();
    view_mark_spans(nullptr, 0);
    view_show_line(top);
    state.note = QUARRY_TEXT_CHANGED;
  }
  if (!failed.empty()) state.note = failed;
}

void draw_note(document_state &state) {
  window_handle previous = window_active();
  window_activate(state.status_window);
  std::string text = state.note;
  if (state.note.empty() && !state.spans.empty()) {
    text = "Hit " + std::to_string(state.current + 1) + " of " + std::to_string(state.spans.size());
  }
  text.resize(NOTE_WIDTH, ' ');
  window_print_at(0, NOTE_COLUMN, NOTE_ATTR, text.c_str());
  window_activate(previous);
}

void step(document_state &state, int direction) {
  if (state.spans.empty()) return;
  if (direction > 0 && state.current + 1 >= state.spans.size()) {
    timed_note(LAST_HIT);
    return;
  }
  if (direction < 0 && state.current == 0) {
    timed_note(FIRST_HIT);
    return;
  }
  state.current = direction > 0 ? state.current + 1 : state.current - 1;
  view_show_span(state.spans[state.current]);
  draw_place(state);
}

// After the screen changed size: the windows laid out for it and drawn
// again, the page from the same top line.
void fit_screen(document_state &state) {
  quarry_layout layout = quarry_layout_now();
  int bottom = layout.rows - 1;
  window_reshape(state.status_window, bottom, STATUS_LEFT, bottom, STATUS_RIGHT);
  window_reshape(state.legend_window, layout.legend_top, 0, layout.legend_bottom, layout.cols - 1);
  window_activate(state.legend_window);
  quarry_draw_legend(&state.legend);
  view_fit_screen();  // the marked hits with the page
  draw_place(state);
}

void key_loop(document_state &state) {
  view_key_reset();
  for (;;) {
    if (kit_take_resize()) fit_screen(state);
    draw_note(state);
    uint16_t key = key_get();
    if (key == KC_RESIZE) continue;
    if (key == KC_ESC || key == KEY_Q_UPPER || key == KEY_Q_LOWER) return;
    if (key == KEY_V_LOWER) {
      edit(state);
      if (state.gone) return;
      draw_place(state);
    } else if (key == KC_F1 || key == KEY_H_LOWER) {
      quarry_show_keys(HELP_TITLE, HELP_ROWS, std::size(HELP_ROWS));
    } else if (key == KEY_N_UPPER || key == KEY_N_LOWER) {
      step(state, 1);
    } else if (key == KEY_P_UPPER || key == KEY_P_LOWER) {
      step(state, -1);
    } else {
      view_key(key);
    }
  }
}

}  // namespace

bool quarry_view_document(quarry_document &document) {
  if (!document.readable) return false;
  // Every line is indexed, as a document's hits may lie past line 15,000;
  // of a text known to have changed (it may have grown without end) only
  // the lines browse takes.
  quarry_place_hits(document, SIZE_MAX);
  view_options options;
  options.all_lines = !document.changed;
  options.utf8 = kit_utf8_screen();  // as browse -u: a wide character in two cells
  view_set_options(options);
  if (!open_text_view(document.path)) return false;
  document_state state;
  state.path = document.path;
  for (const quarry_hit &hit : document.hits) {
    // on a UTF-8 screen the mark covers the characters the word is read from
    if (hit.offset >= 0)
      state.spans.push_back({hit.offset, kit_utf8_screen() ? quarry_hit_bytes(document, hit)
                                                           : static_cast<int>(hit.length)});
  }
  if (document.changed) state.note = QUARRY_TEXT_CHANGED;

  int saved_row = 0, saved_col = 0;
  cursor_read(&saved_row, &saved_col);
  bool was_visible = kit_cursor_visible();
  cursor_hide();
  int status_row = kit_rows() - 1;
  state.status_window = window_open(status_row, STATUS_LEFT, status_row, STATUS_RIGHT, BORDER_NONE,
                                    NO_BORDER_ATTR, STATUS_ATTR);
  state.legend_window = quarry_open_legend(LEGEND_KEYS, std::size(LEGEND_KEYS), &state.legend);
  state.page_window = view_open_page_window();
  view_attach({state.page_window, state.legend_window, state.status_window});
  view_mark_spans(state.spans.data(), static_cast<int>(state.spans.size()));

  // A document of its own file opens with its first hit a third of the
  // way down the page; one of several at its own start, unless its first
  // hit lies beyond that page.
  if (document.shares_file && document.start >= 0) {
    view_show_offset(document.start);
    if (!state.spans.empty()) {
      int hit_line = view_line_of_offset(state.spans.front().offset);
      if (hit_line >= view_top_line_number() + view_page_rows()) {
        show_hit_low(state.spans.front());
      } else {
        view_show_span(state.spans.front());
      }
    }
  } else if (!state.spans.empty()) {
    show_hit_low(state.spans.front());
  } else {
    view_show_line(1);
  }
  draw_place(state);
  key_loop(state);

  view_mark_spans(nullptr, 0);
  view_attach({0, 0, 0});
  view_close();
  for (int i = 0; i < OPEN_WINDOWS; ++i) window_close();
  list_clear(&state.legend);
  cursor_place(saved_row, saved_col);
  if (was_visible) cursor_show();
  return true;
}
