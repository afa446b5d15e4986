// Timed notes: a short text on the bottom row that goes by itself.
//
// A note opens a window without border on the screen's bottom row (row 24
// at 80x25), columns 20-63, in
// light grey on blue, writes its text centred in the window's first 40
// columns in light cyan on magenta, waits five clock ticks and closes the
// window again, so the row comes back as it was. Keys typed before the note
// are thrown away; keys typed while it is up stay queued.
//
// State kept here: none.
#pragma once

#include <cstdint>

int timed_note_row();  // the screen's bottom row
constexpr int TIMED_NOTE_LEFT = 20;
constexpr int TIMED_NOTE_RIGHT = 63;
constexpr int TIMED_NOTE_WIDTH = 40;        // longest text; the centring width
constexpr int TIMED_NOTE_TICKS = 5;         // about a quarter of a second
constexpr uint8_t TIMED_NOTE_WINDOW_ATTR = 23;  // light grey on blue
constexpr uint8_t TIMED_NOTE_TEXT_ATTR = 91;    // light cyan on magenta

// Shows TEXT (at most TIMED_NOTE_WIDTH characters) for TIMED_NOTE_TICKS
// ticks, without blanks at either end, from window column (40 - n) / 2
// rounded up. A longer text is not shown and the call returns at once,
// leaving waiting keys alone. The cursor is left as it was.
void timed_note(const char *text);
