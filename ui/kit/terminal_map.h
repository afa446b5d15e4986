// The tables through which a terminal shows the kit's cells and delivers
// its keys, kept apart from curses so that they can be checked on their own:
// the colour of each text-mode colour number, the glyph of each special
// character byte and the key code of each character a terminal sends.
//
// State kept here: none (constant tables in terminal_map.cpp).
#pragma once

#include <cstdint>

// Terminal colour index for text-mode colour N (0-15): the eight base
// colours reordered (text mode counts blue as 1, terminals count red as 1),
// plus 8 for a bright colour (N >= 8) when the terminal has SIXTEEN colours.
// Without them a bright colour gives its base colour; terminal_bold tells
// that it is to be drawn bold.
int terminal_colour(int n, bool sixteen);
bool terminal_bold(int n, bool sixteen);

// How a character byte of the grid is drawn.
enum terminal_line_glyph {
  GLYPH_TEXT,     // the byte itself (0x20-0x7E)
  GLYPH_BLANK,    // no glyph: a blank
  GLYPH_HLINE,    // horizontal line
  GLYPH_VLINE,    // vertical line
  GLYPH_ULCORNER,
  GLYPH_URCORNER,
  GLYPH_LLCORNER,
  GLYPH_LRCORNER,
  GLYPH_UARROW,
  GLYPH_DARROW,
  GLYPH_RARROW,
  GLYPH_LARROW,
};
struct terminal_glyph {
  terminal_line_glyph line;  // what to draw without Unicode
  wchar_t unicode;           // what to draw in a UTF-8 locale
};
// The glyph of character byte CH: 0x20-0x7E as themselves; the single and
// double box lines (0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9 and 0xBA, 0xCD, 0xC9,
// 0xBB, 0xC8, 0xBC) as box drawing (double lines fall back on the single
// ones without Unicode); 0x18-0x1B as the up, down, right and left arrows;
// every other byte as a blank.
terminal_glyph terminal_glyph_of(uint8_t ch);

// The kit's key code for character C (0-127) as a terminal sends it:
// printable ASCII with its US-keyboard scan code (s 0x1F73, S 0x1F53),
// Esc 0x011B, Enter from 10 or 13, Backspace from 8 or 127, Tab, and Ctrl
// with a letter as that letter's scan code with the control character.
// Returns 0 for any other C.
uint16_t terminal_key_of_char(int c);
