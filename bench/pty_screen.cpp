// The pty driver's screen over libvterm.
#include "pty_screen.h"

#include <vterm.h>

namespace {

// The tilde, 0x7E, is the last printable ASCII character; DEL (0x7F) lies above it.
constexpr uint32_t LAST_ASCII = 0x7E;

// The terminal's answers to queries go nowhere.
void drop_output(const char *, size_t, void *) {}

}  // namespace

pty_screen::pty_screen() : terminal_(vterm_new(SCREEN_ROWS, SCREEN_COLS)) {
  vterm_set_utf8(terminal_, 1);
  vterm_output_set_callback(terminal_, drop_output, nullptr);
  screen_ = vterm_obtain_screen(terminal_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

// The screen layer belongs to the terminal and is freed with it, so screen_ needs no release of
// its own.
pty_screen::~pty_screen() { vterm_free(terminal_); }

void pty_screen::feed(const char *data, size_t size) { vterm_input_write(terminal_, data, size); }

std::string pty_screen::row_text(int row) const {
  // Starting from blanks lets skipped cells keep their place, so text[col] is always column col.
  std::string text(SCREEN_COLS, ' ');
  VTermScreenCell cell;
  for (int col = 0; col < SCREEN_COLS; ++col) {
    if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) continue;
    // Only the cell's base character counts; combining marks after it are ignored.
    uint32_t c = cell.chars[0];
    if (c == 0) continue;  // never written, or erased
    // For example, 0x41 reads as 'A' and 0xE9 as '~'.
    text[col] = c >= ' ' && c <= LAST_ASCII ? static_cast<char>(c) : SCREEN_OTHER_GLYPH;
  }
  return text;
}

bool pty_screen::shows(const std::string &text) const {
  // Each row is searched alone, so a text wrapped onto the next row is not found.
  for (int row = 0; row < SCREEN_ROWS; ++row)
    if (row_text(row).find(text) != std::string::npos) return true;
  return false;
}

std::string pty_screen::dump() const {
  std::string out;
  for (int row = 0; row < SCREEN_ROWS; ++row) out += row_text(row) + "\n";
  return out;
}
