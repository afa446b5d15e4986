// The box of keys.
#include "quarry/help.h"

#include "ui/kit/kit.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint8_t BOX_BORDER_ATTR = 31;  // white on blue
constexpr uint8_t BOX_KEYS_ATTR = 27;    // light cyan on blue
constexpr uint8_t BOX_TEXT_ATTR = 30;    // yellow on blue
constexpr uint8_t BOX_SHADOW_ATTR = 8;   // dark grey on black
constexpr int KEYS_GAP = 2;              // blanks between the keys and the action
constexpr int MARGIN = 1;                // blanks inside the border, left and right
constexpr char CLOSING[] = "Any key goes back";

}  // namespace

void quarry_show_keys(const char *title, const quarry_help_row *rows, size_t count) {
  int keys_width = 0, action_width = static_cast<int>(std::strlen(CLOSING));
  for (size_t i = 0; i < count; i++) {
    keys_width = std::max(keys_width, static_cast<int>(std::strlen(rows[i].keys)));
    action_width = std::max(action_width, static_cast<int>(std::strlen(rows[i].action)));
  }
  int inside_cols = std::min(MARGIN + keys_width + KEYS_GAP + action_width + MARGIN, kit_cols() - 2);
  // The rows, a blank row and the closing line, within the screen.
  int inside_rows = std::min(static_cast<int>(count) + 2, kit_rows() - 2);
  int shown = inside_rows - 2;
  int top = (kit_rows() - inside_rows - 2) / 2, left = (kit_cols() - inside_cols - 2) / 2;
  bool was_visible = kit_cursor_visible();
  cursor_hide();
  window_handle box = window_open(top, left, top + inside_rows + 1, left + inside_cols + 1,
                                  BORDER_DOUBLE, BOX_BORDER_ATTR, BOX_TEXT_ATTR);
  if (box != 0) {
    window_shadow(BOX_SHADOW_ATTR);
    std::string heading = std::string(" ") + title + " ";
    window_title(heading.c_str(), TITLE_CENTER, BOX_BORDER_ATTR);
    for (int r = 0; r < shown; r++) {
      window_print_at(r, MARGIN, BOX_KEYS_ATTR, rows[r].keys);
      window_print_at(r, MARGIN + keys_width + KEYS_GAP, BOX_TEXT_ATTR, rows[r].action);
    }
    window_print_at(inside_rows - 1, MARGIN + keys_width + KEYS_GAP, BOX_KEYS_ATTR, CLOSING);
  }
  key_get();
  if (box != 0 && window_active() == box) window_close();
  if (was_visible) cursor_show();
}
