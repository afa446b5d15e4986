// The terminal's colour, glyph and key tables.
#include "ui/kit/terminal_map.h"

#include "ui/kit/kit.h"

#include <gtest/gtest.h>

namespace {

// Going by the table, the mapping swaps bits 0 and 2 of the colour number and keeps bits 1 and 3:
// 3 (011) becomes 6 (110), and 9 (1001) becomes 12 (1100).
TEST(terminal_map, ColoursWithAndWithoutSixteen) {
  // Text-mode colour n -> terminal colour, with 16 colours and with 8.
  const int with_sixteen[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // With eight colours bit 3 is dropped, so 4 and 12 both give 1.
  const int with_eight[16] = {0, 4, 2, 6, 1, 5, 3, 7, 0, 4, 2, 6, 1, 5, 3, 7};
  for (int n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(terminal_colour(n, true), with_sixteen[n]);
    EXPECT_EQ(terminal_colour(n, false), with_eight[n]);
    EXPECT_FALSE(terminal_bold(n, true));
    // Bold stands in for the lost bit 3, keeping 12 distinct from 4; with sixteen colours the
    // number itself carries it, so bold stays off.
    EXPECT_EQ(terminal_bold(n, false), n >= 8);
  }
}

TEST(terminal_map, Glyphs) {
  struct glyph_case {
    uint8_t ch;
    terminal_line_glyph line;
    wchar_t unicode;
  };
  // Single and double borders share a line glyph and differ only in the Unicode character: 0xC4
  // and 0xCD are both GLYPH_HLINE, but U+2500 and U+2550. A byte that maps to GLYPH_BLANK must
  // still give a space.
  const glyph_case cases[] = {
      {'A', GLYPH_TEXT, L'A'},          {' ', GLYPH_TEXT, L' '},
      {'~', GLYPH_TEXT, L'~'},          {0xC4, GLYPH_HLINE, L'\u2500'},
      {0xB3, GLYPH_VLINE, L'\u2502'},   {0xDA, GLYPH_ULCORNER, L'\u250C'},
      {0xBF, GLYPH_URCORNER, L'\u2510'}, {0xC0, GLYPH_LLCORNER, L'\u2514'},
      {0xD9, GLYPH_LRCORNER, L'\u2518'}, {0xCD, GLYPH_HLINE, L'\u2550'},
      {0xBA, GLYPH_VLINE, L'\u2551'},   {0xC9, GLYPH_ULCORNER, L'\u2554'},
      {0xBB, GLYPH_URCORNER, L'\u2557'}, {0xC8, GLYPH_LLCORNER, L'\u255A'},
      {0xBC, GLYPH_LRCORNER, L'\u255D'}, {0x18, GLYPH_UARROW, L'\u2191'},
      {0x19, GLYPH_DARROW, L'\u2193'},  {0x1A, GLYPH_RARROW, L'\u2192'},
      {0x1B, GLYPH_LARROW, L'\u2190'},  {0x00, GLYPH_BLANK, L' '},
      {0x09, GLYPH_BLANK, L' '},        {0x7F, GLYPH_BLANK, L' '},
      {0xFF, GLYPH_BLANK, L' '},        {0xB0, GLYPH_BLANK, L' '},
  };
  for (const glyph_case &t : cases) {
    // The cast makes the trace print a number; a uint8_t would be streamed as a raw character.
    SCOPED_TRACE(int(t.ch));
    terminal_glyph g = terminal_glyph_of(t.ch);
    EXPECT_EQ(g.line, t.line);
    EXPECT_EQ(g.unicode, t.unicode);
  }
}

TEST(terminal_map, KeysOfCharacters) {
  struct key_case {
    int c;
    uint16_t code;
  };
  // The high byte is the key's scan code, the low byte the character: 's' is 0x1F73 and 'S'
  // 0x1F53, the same key. Control characters keep their letter's scan code, so 1 gives 0x1E01
  // beside 'a' at 0x1E61. Input without a key, -1 included, gives 0.
  const key_case cases[] = {
      {'s', 0x1F73}, {'S', 0x1F53}, {'n', 0x316E}, {'N', 0x314E}, {'a', 0x1E61},
      {'z', 0x2C7A}, {'Q', 0x1051}, {'m', 0x326D}, {'1', 0x0231}, {'0', 0x0B30},
      {'!', 0x0221}, {')', 0x0B29}, {' ', 0x3920}, {'-', 0x0C2D}, {'_', 0x0C5F},
      {'=', 0x0D3D}, {'+', 0x0D2B}, {'[', 0x1A5B}, {'}', 0x1B7D}, {';', 0x273B},
      {'"', 0x2822}, {'`', 0x2960}, {'~', 0x297E}, {'\\', 0x2B5C}, {'|', 0x2B7C},
      {',', 0x332C}, {'>', 0x343E}, {'/', 0x352F}, {'?', 0x353F}, {'@', 0x0340},
      {27, KC_ESC},  {13, KC_ENTER}, {10, KC_ENTER}, {8, KC_BACKSPACE}, {127, KC_BACKSPACE},
      {9, KC_TAB},   {1, 0x1E01},   {26, 0x2C1A},  {0, 0},      {28, 0},
      {31, 0},       {128, 0},      {-1, 0},
  };
  for (const key_case &t : cases) {
    EXPECT_EQ(terminal_key_of_char(t.c), t.code) << "character " << t.c;
  }
}

TEST(terminal_map, EveryPrintableCharacterKeepsItsCodeAndHasAScanCode) {
  // The range stops at 0x7E because 127 maps to backspace.
  for (int c = 0x20; c <= 0x7E; ++c) {
    uint16_t code = terminal_key_of_char(c);
    EXPECT_EQ(code & 0xFF, c);
    EXPECT_NE(code >> 8, 0) << "character " << c;
  }
}

}  // namespace
