// Message boxes and the allocation check.
#include "browser/message_box.h"

#include "ui/kit/kit.h"

#include <cstdlib>
#include <cstring>

namespace {

// The box is n + 4 columns wide: border, the text, two blank columns, border.
constexpr int MESSAGE_BOX_EXTRA_COLUMNS = 3;

}  // namespace

void message_box(const char *text) {
  int length = static_cast<int>(std::strlen(text));
  int left = (kit_cols() - length) / 2;
  int down = (kit_rows() - KIT_ROWS) / 2;  // 0 at 80x24 as at 80x25
  cursor_hide();
  window_handle box = 0;
  if (left >= 0) {
    box = window_open(MESSAGE_BOX_TOP + down, left, MESSAGE_BOX_BOTTOM + down,
                      left + length + MESSAGE_BOX_EXTRA_COLUMNS, BORDER_DOUBLE,
                      MESSAGE_BOX_BORDER_ATTR, MESSAGE_BOX_TEXT_ATTR);
  }
  if (box != 0) {
    window_shadow(MESSAGE_BOX_SHADOW_ATTR);
    window_printf("\n%s", text);
  }
  key_wait();
  // Only the box's own window is closed: when it could not be opened, the
  // caller's windows stay as they are.
  if (box != 0 && window_active() == box) window_close();
  cursor_show();
}

void *check_allocation(void *pointer) {
  if (pointer != nullptr) return pointer;
  out_of_memory_stop();
}

void out_of_memory_stop() {
  message_box(NO_MEMORY_TEXT);
  kit_end();
  std::exit(EXIT_NO_MEMORY);
}
