// The document view over the browser's view module.
#include "quarry/document.h"

#include "browser/timed_note.h"
#include "browser/util/list.h"
#include "browser/view.h"
#include "finder/text_hits.h"
#include "quarry/legend_row.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The windows beside the page, as browse lays them out.
constexpr int STATUS_ROW = 24, STATUS_LEFT = 0, STATUS_RIGHT = 65;
constexpr uint8_t STATUS_ATTR = 215;  // light grey on magenta, blinking (the search progress)
constexpr uint8_t NOTE_ATTR = 87;    // the status note, not blinking
constexpr uint8_t NO_BORDER_ATTR = 0;
constexpr int OPEN_WINDOWS = 3;
constexpr int NOTE_COLUMN = 1, NOTE_WIDTH = 64;

constexpr uint16_t KEY_N_UPPER = 0x314E, KEY_N_LOWER = 0x316E;
constexpr uint16_t KEY_P_UPPER = 0x1950, KEY_P_LOWER = 0x1970;
constexpr uint16_t KEY_Q_UPPER = 0x1051, KEY_Q_LOWER = 0x1071;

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
  const char *note = nullptr;    // what the status row says
};

void draw_note(document_state &state) {
  window_handle previous = window_active();
  window_activate(state.status_window);
  std::string text = state.note != nullptr ? state.note : "";
  if (state.note == nullptr && !state.spans.empty()) {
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
}

void key_loop(document_state &state) {
  view_key_reset();
  for (;;) {
    draw_note(state);
    uint16_t key = key_get();
    if (key == KC_ESC || key == KEY_Q_UPPER || key == KEY_Q_LOWER) return;
    if (key == KEY_N_UPPER || key == KEY_N_LOWER) {
      step(state, 1);
    } else if (key == KEY_P_UPPER || key == KEY_P_LOWER) {
      step(state, -1);
    } else {
      view_key(key);
    }
  }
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

}  // namespace

bool quarry_view_document(quarry_document &document) {
  if (!document.readable) return false;
  // Every line is indexed, as a document's hits may lie past line 15,000;
  // of a text known to have changed (it may have grown without end) only
  // the lines browse takes.
  quarry_place_hits(document, SIZE_MAX);
  view_options options;
  options.all_lines = !document.changed;
  view_set_options(options);
  if (!open_text_view(document.path)) return false;
  document_state state;
  for (const quarry_hit &hit : document.hits) {
    if (hit.offset >= 0) state.spans.push_back({hit.offset, static_cast<int>(hit.length)});
  }
  if (document.changed) state.note = QUARRY_TEXT_CHANGED;

  int saved_row = 0, saved_col = 0;
  cursor_read(&saved_row, &saved_col);
  bool was_visible = kit_cursor_visible();
  cursor_hide();
  state.status_window = window_open(STATUS_ROW, STATUS_LEFT, STATUS_ROW, STATUS_RIGHT, BORDER_NONE,
                                    NO_BORDER_ATTR, STATUS_ATTR);
  state.legend_window = quarry_open_legend(LEGEND_KEYS, std::size(LEGEND_KEYS), &state.legend);
  state.page_window = view_open_page_window();
  view_attach({state.page_window, state.legend_window, state.status_window});
  view_mark_spans(state.spans.data(), static_cast<int>(state.spans.size()));

  // A document of its own file opens at its first hit; one of several at
  // its own start, with its first hit brought onto the page.
  if (document.shares_file && document.start >= 0) {
    view_show_offset(document.start);
    if (!state.spans.empty()) view_show_span(state.spans.front());
  } else if (!state.spans.empty()) {
    view_show_offset(state.spans.front().offset);
  } else {
    view_show_line(1);
  }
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
