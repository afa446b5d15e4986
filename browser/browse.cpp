// The browser's entry: screen save and restore, the layout and the key loop.
#include "browser/browse.h"

#include "browser/message_box.h"
#include "ui/util/legend.h"
#include "ui/util/list.h"
#include "ui/util/util_memory.h"
#include "browser/view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Windows of the layout: rows, columns, border and attributes. The status
// row is the screen's last, the legend its last two; both start at the left
// edge and the legend runs to the right one.
constexpr int STATUS_LEFT = 0, STATUS_RIGHT = 65;
constexpr uint8_t STATUS_ATTR = 215;  // light grey on magenta, blinking
constexpr int LEGEND_LEFT = 0;
constexpr uint8_t LEGEND_ATTR = 87;   // light grey on magenta
constexpr uint8_t NO_BORDER_ATTR = 0;
constexpr int OPEN_WINDOWS = 3;
constexpr uint8_t LEGEND_GROUP = 1;

constexpr int SEARCH_TEXT_SIZE = 41;  // 40 characters, as the entry window takes
constexpr char FILE_NOT_FOUND[] = "file not found";
constexpr uint16_t CHARACTER_MASK = 0x00FF;  // the character code of a key
constexpr char FILE_TOO_BIG[] = "File too big, Only the first 15,000 lines are displayed";
constexpr char SYSTEM_ERROR[] = "System Error, browser cannot proceed";
constexpr char MORE_COMING[] = "More input is coming: End shows the latest lines";
constexpr int NOTE_COLUMN = 1, NOTE_WIDTH = 64;  // in the status window, as the search status
constexpr uint8_t NOTE_ATTR = 87;     // light grey on magenta, not blinking
// On a screen wider than the first design's 80 columns, the status row
// shows the file's name and how far into it the page's last line is, from
// the column after those 80 (which keep their texts) to the last column
// but one; too narrow a room shows nothing.
constexpr int PLACE_COLUMN = KIT_COLS;  // in the legend window, its row 1
constexpr int PLACE_MIN_WIDTH = 16;
constexpr int PERCENT_WIDTH = 5;        // " NNN%"

// Browse state: one browse per run.
struct browse_state {
  screen_copy *saved_screen;      // the user's screen, taken by save_screen_state
  int saved_row, saved_column;    // the user's cursor
  record_list legend;             // legend_entry records
  uint8_t current_group, highest_group;
  const browse_feed *feed;        // the file's source while it is being written
  bool note_shown;                // MORE_COMING is on the status row
  std::string name;               // the file's name as given, for the status row
};
browse_state state;

// A file still being written: what came since the last key is taken in
// first, and the "File too big" box shown once when the lines outgrow the
// index.
void take_in_growth() {
  bool was_truncated = view_truncated();
  view_grow();
  if (view_truncated() && !was_truncated) {
    message_box(FILE_TOO_BIG);
    cursor_hide();
  }
}

// Writes TEXT, blank-padded, on the status row in ATTR.
void write_status_note(const char *text, uint8_t attr) {
  window_handle previous = window_active();
  window_activate(browse_windows.status_window);
  char row[NOTE_WIDTH + 1];
  std::snprintf(row, sizeof row, "%-*s", NOTE_WIDTH, text);
  window_print_at(0, NOTE_COLUMN, attr, row);
  window_activate(previous);
}

// After a key on a file that is being written: the source hears how far
// the page came, and a page at the last line taken in says whether more is
// to come.
void tell_feed() {
  const browse_feed *feed = state.feed;
  if (feed == nullptr) return;
  if (feed->viewed != nullptr) feed->viewed(view_page_end_offset());
  bool note = view_shows_last_line() && feed->goes_on != nullptr && feed->goes_on();
  // Written again while it stands: a search's status clears the same row.
  if (!note && !state.note_shown) return;
  write_status_note(note ? MORE_COMING : "", note ? NOTE_ATTR : STATUS_ATTR);
  state.note_shown = note;
}

// After the screen changed size: the three windows laid out for it and
// drawn again, the page from the same top line.
void fit_screen() {
  int bottom = kit_rows() - 1;
  window_reshape(browse_windows.status_window, bottom, STATUS_LEFT, bottom, STATUS_RIGHT);
  window_reshape(browse_windows.legend_window, bottom - 1, LEGEND_LEFT, bottom, kit_cols() - 1);
  window_activate(browse_windows.legend_window);
  legend_draw_group(&state.legend, state.current_group);
  state.note_shown = false;  // the status row is blank again
  view_fit_screen();
}

// The file's name and the percentage of its lines up to the page's last,
// on a wide enough status row; the name shortened from the left after
// "...", bytes outside 0x20..0x7E shown as '?'.
void show_place() {
  int width = kit_cols() - 1 - PLACE_COLUMN;
  if (width < PLACE_MIN_WIDTH || state.name.empty()) return;
  int lines = view_line_count();
  int last = std::min(view_top_line_number() + view_page_rows() - 1, lines);
  int percent = lines <= 0 ? 100 : static_cast<int>(int64_t{last} * 100 / lines);
  char figure[PERCENT_WIDTH + 1];
  std::snprintf(figure, sizeof figure, " %3d%%", std::clamp(percent, 0, 100));
  const size_t name_width = static_cast<size_t>(width - PERCENT_WIDTH - 1);
  std::string name = state.name;
  if (name.size() > name_width) name = "..." + name.substr(name.size() - (name_width - 3));
  for (char &c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  std::string row = " " + name;
  row.resize(static_cast<size_t>(width - PERCENT_WIDTH), ' ');
  row += figure;
  window_handle previous = window_active();
  window_activate(browse_windows.legend_window);
  window_print_at(1, PLACE_COLUMN, LEGEND_ATTR, row.c_str());
  window_activate(previous);
}

// Keys until Esc, q or Q, each given to the view.
void key_loop() {
  view_key_reset();
  for (;;) {
    if (kit_take_resize()) fit_screen();
    tell_feed();
    show_place();
    uint16_t key = key_get();
    char typed = static_cast<char>(key & CHARACTER_MASK);
    if (key == KC_ESC || typed == 'q' || typed == 'Q') return;
    take_in_growth();
    if (key != KC_RESIZE) view_key(key);
  }
}

// Opens the status and legend windows and draws the legend.
void open_legend() {
  int bottom = kit_rows() - 1;
  browse_windows.status_window = window_open(bottom, STATUS_LEFT, bottom, STATUS_RIGHT,
                                             BORDER_NONE, NO_BORDER_ATTR, STATUS_ATTR);
  browse_windows.legend_window = window_open(bottom - 1, LEGEND_LEFT, bottom, kit_cols() - 1,
                                             BORDER_NONE, NO_BORDER_ATTR, LEGEND_ATTR);
  state.current_group = LEGEND_GROUP;
  state.highest_group = LEGEND_GROUP;
  legend_register_browser_keys(&state.legend);
  legend_draw_group(&state.legend, LEGEND_GROUP);
}

// -p TEXT: TEXT as the entry window would take it (40 characters, no
// trailing blanks), searched as S searches, from line N with +N.
void search_from_command_line(const browse_settings &settings) {
  char target[SEARCH_TEXT_SIZE];
  std::strncpy(target, settings.pattern, SEARCH_TEXT_SIZE - 1);
  target[SEARCH_TEXT_SIZE - 1] = '\0';
  text_trim_right(target);
  view_search(target, settings.start_line);
}

}  // namespace

browse_window_set browse_windows;

void save_screen_state() {
  cursor_read(&state.saved_row, &state.saved_column);
  state.saved_screen = screen_save();
  if (!state.saved_screen) {
    message_box(SYSTEM_ERROR);
    kit_end();
    std::exit(BROWSE_EXIT_SYSTEM_ERROR);
  }
}

void restore_screen_state() {
  screen_restore(state.saved_screen);
  state.saved_screen = nullptr;
  cursor_place(state.saved_row, state.saved_column);
  cursor_normal();
  cursor_show();
}

int browse_exit_status(browse_result result) {
  return result == BROWSE_DONE ? BROWSE_EXIT_DONE : BROWSE_EXIT_FAILED;
}

browse_result browse_file(const char *path, const browse_settings &settings) {
  util_set_out_of_memory_hook(out_of_memory_stop);
  cursor_hide();
  save_screen_state();
  view_options options;
  options.utf8 = settings.utf8;
  options.tab_width = settings.tab_width;
  options.all_lines = settings.all_lines;
  options.grows = settings.grows;
  view_set_options(options);
  view_open_result opened = settings.fd >= 0 ? view_open_fd(settings.fd) : view_open(path);
  if (opened == VIEW_MISSING) {
    message_box(FILE_NOT_FOUND);
    restore_screen_state();
    return BROWSE_NOT_FOUND;
  }
  if (opened == VIEW_READ_ERROR) {
    restore_screen_state();
    return BROWSE_READ_ERROR;
  }
  state.feed = settings.grows ? settings.feed : nullptr;
  state.note_shown = false;
  state.name = path != nullptr ? path : "";
  list_init(&state.legend);
  open_legend();
  browse_windows.view_window = view_open_page_window();
  view_attach({browse_windows.view_window, browse_windows.legend_window,
               browse_windows.status_window});
  view_show_line(settings.start_line > 0 ? settings.start_line : 1);
  if (view_truncated()) {
    message_box(FILE_TOO_BIG);
    cursor_hide();
  }
  if (settings.pattern != nullptr) search_from_command_line(settings);
  key_loop();
  for (int i = 0; i < OPEN_WINDOWS; ++i) window_close();
  list_clear(&state.legend);
  view_close();
  restore_screen_state();
  return BROWSE_DONE;
}
