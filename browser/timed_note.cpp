// Timed notes on the bottom row.
#include "browser/timed_note.h"

#include "ui/kit/kit.h"
#include "ui/util/dbstring.h"

#include <cstring>

namespace {

constexpr int FIRST_WORD = 1;

}  // namespace

int timed_note_row() { return kit_rows() - 1; }

void timed_note(const char *text) {
  // A longer text would overrun note, which holds TIMED_NOTE_WIDTH characters and the closing
  // zero, so it is dropped before anything else happens.
  if (std::strlen(text) > static_cast<size_t>(TIMED_NOTE_WIDTH)) return;
  key_flush();
  int cursor_row, cursor_col;
  cursor_read(&cursor_row, &cursor_col);
  char note[TIMED_NOTE_WIDTH + 1];
  std::strcpy(note, text);
  dbs_center(note, TIMED_NOTE_WIDTH, ' ');
  window_handle window = window_open(timed_note_row(), TIMED_NOTE_LEFT, timed_note_row(),
                                     TIMED_NOTE_RIGHT, BORDER_NONE, 0, TIMED_NOTE_WINDOW_ATTR);
  // The column must be taken before the trims, as they strip the centring blanks it is measured
  // across.
  int column = dbs_word_offset(note, FIRST_WORD);
  text_trim_left(note);
  text_trim_right(note);
  if (window != 0) window_print_at(0, column, TIMED_NOTE_TEXT_ATTR, note);
  delay_ticks(TIMED_NOTE_TICKS);
  // window_close takes no handle, hence the check that the note's window is still the active one.
  if (window != 0 && window_active() == window) window_close();
  cursor_place(cursor_row, cursor_col);
}
