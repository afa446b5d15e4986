// kitdemo: shows the window kit on the real terminal, for the terminal test
// and for a look by hand. It fills the screen with a pattern, opens a window
// with a single border, a title and the four arrow glyphs, and a box with a
// double border and a shadow, then echoes the code of every key on the
// bottom row until Esc. Exit status 0, or 1 when the terminal cannot be used.
#include "ui/kit/curses_backend.h"
#include "ui/kit/kit.h"

namespace {

constexpr uint8_t PATTERN_ATTR = 0x1E;  // yellow on blue
constexpr uint8_t KEYS_ATTR = 0x70;     // black on light grey
constexpr uint8_t LIST_BORDER_ATTR = 0x1B;
constexpr uint8_t LIST_TEXT_ATTR = 0x1F;
constexpr uint8_t BOX_BORDER_ATTR = 53;
constexpr uint8_t BOX_TEXT_ATTR = 49;
constexpr uint8_t SHADOW_ATTR = 7;
constexpr uint8_t BLINK_ATTR = 0xCE;    // blinking yellow on red
const char BOX_TEXT[] = "Terminal backend";  // 16 characters: columns 32-51

void draw_pattern() {
  window_open(0, 0, KIT_ROWS - 2, KIT_COLS - 1, BORDER_NONE, 0, PATTERN_ATTR);
  for (int r = 0; r < KIT_ROWS - 1; ++r) {
    for (int c = 0; c < KIT_COLS; ++c) window_put_char(r, c, PATTERN_ATTR, c % 2 ? '.' : ':');
  }
}

void draw_arrows() {
  window_open(2, 2, 6, 30, BORDER_SINGLE, LIST_BORDER_ATTR, LIST_TEXT_ATTR);
  window_title("Arrows", TITLE_LEFT, LIST_BORDER_ATTR);
  window_printf("up %c down %c right %c left %c", 0x18, 0x19, 0x1A, 0x1B);
  window_print_at(2, 0, BLINK_ATTR, "blink");
}

void draw_box() {
  int length = static_cast<int>(sizeof BOX_TEXT - 1);
  int left = (KIT_COLS - length) / 2;
  window_open(9, left, 13, left + length + 3, BORDER_DOUBLE, BOX_BORDER_ATTR, BOX_TEXT_ATTR);
  window_shadow(SHADOW_ATTR);
  window_printf("\n%s", BOX_TEXT);
}

}  // namespace

int main() {
  kit_backend *terminal = curses_backend_start("kitdemo");
  if (terminal == nullptr) return CURSES_EXIT_NO_TERMINAL;
  kit_attach(terminal);
  draw_pattern();
  window_handle keys = window_open(KIT_ROWS - 1, 0, KIT_ROWS - 1, KIT_COLS - 1, BORDER_NONE, 0,
                                   KEYS_ATTR);
  window_printf("Keys:");
  draw_arrows();
  draw_box();
  cursor_hide();
  for (;;) {
    uint16_t key = key_get();
    if (key == KC_ESC) break;
    if (key == KC_RESIZE) continue;  // the kit has drawn its screen again
    window_handle front = window_active();
    window_activate(keys);
    window_printf(" %04X", key);
    window_activate(front);
  }
  while (window_close() == 0) {
  }
  kit_end();
  return 0;
}
