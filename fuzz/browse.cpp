// Fuzz target: a whole browse on the in-memory backend, over arbitrary file
// bytes and an arbitrary sequence of keys (paging, shifting, search with
// typed targets, next hit), each key a few clock ticks after the one before.
// Checked afterwards: the browse ended with Esc and put the screen back
// exactly as it found it.
//
// Input: a header of the filler length (2 bytes), the filler byte, a repeat
// count (1 byte) and the key count (1 byte), then that many key bytes (see
// key_of), then the text. The file is the filler, then the text repeated
// (repeat + 1) times, up to FILE_MAX bytes.
#include "browser/browse.h"
#include "ui/kit/backend.h"
#include "ui/kit/kit.h"
#include "browser/line_index.h"
#include "browser/search.h"
#include "fuzz/fuzz_support.h"

#include <string>
#include <vector>

namespace {

constexpr const char *FILE_NAME = "browsed.txt";
constexpr size_t FILE_MAX = 48 * 1024;  // past the reader's buffer and 15,000 empty lines
constexpr long KEY_SPACING = 40;        // ticks from one key to the next
// Esc keys queued after the input's keys, far apart so that no flush of
// waiting keys reaches them: they end any box, form and the browse itself.
constexpr int CLOSING_ESCAPES = 16;
constexpr long CLOSING_SPACING = 1000000;

// The keys an input byte stands for: the browser's keys and the form's
// editing keys by index, any other byte as a character key.
constexpr uint16_t KEYS[] = {KC_DOWN,  KC_UP,     KC_PGDN,   KC_PGUP, KC_HOME,      KC_END,
                             KC_LEFT,  KC_RIGHT,  'S',       's',     'N',          'n',
                             KC_ENTER, KC_BACKSPACE, KC_DELETE, KC_INSERT, KC_ESC, KC_TAB};
constexpr uint32_t KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

uint16_t key_of(uint32_t byte) { return byte < KEY_COUNT ? KEYS[byte] : static_cast<uint16_t>(byte); }

std::vector<kit_cell> screen_now() {
  std::vector<kit_cell> cells;
  for (int r = 0; r < KIT_ROWS; ++r)
    for (int c = 0; c < KIT_COLS; ++c) cells.push_back(kit_cell_at(r, c));
  return cells;
}

bool same(const std::vector<kit_cell> &a, const std::vector<kit_cell> &b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_enter_temp_dir("browse");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view in(reinterpret_cast<const char *>(data), size);
  size_t filler_length = fuzz_take(in, 2) % FILE_MAX;
  char filler = static_cast<char>(fuzz_take(in, 1));
  size_t repeat = fuzz_take(in, 1) + 1;
  size_t keys = fuzz_take(in, 1);

  memory_backend backend;
  long tick = 0;
  for (size_t i = 0; i < keys && !in.empty(); ++i)
    backend.push_key(key_of(fuzz_take(in, 1)), tick += KEY_SPACING);
  for (int i = 0; i < CLOSING_ESCAPES; ++i) backend.push_key(KC_ESC, tick += CLOSING_SPACING);

  std::string text(filler_length, filler);
  for (size_t i = 0; i < repeat && text.size() + in.size() <= FILE_MAX; ++i) text.append(in);
  fuzz_write_file(FILE_NAME, text);

  line_index_reset();
  search_reset();
  kit_attach(&backend);
  // Something on the screen for the browse to put back.
  window_handle under = window_open(0, 0, KIT_ROWS - 1, KIT_COLS - 1, BORDER_DOUBLE, 0x4F, 0x2A);
  window_print_at(3, 3, 0x2A, "the screen under the browse");
  int row, col;
  cursor_place(7, 9);
  std::vector<kit_cell> before = screen_now();

  browse_result result = browse_file(FILE_NAME);
  fuzz_check(result == BROWSE_DONE, "the browse did not end with Esc");
  fuzz_check(same(before, screen_now()), "the screen was not put back");
  cursor_read(&row, &col);
  fuzz_check(row == 7 && col == 9, "the cursor was not put back");
  fuzz_check(window_active() == under, "a window of the browse was left open");
  kit_attach(nullptr);
  return 0;
}
