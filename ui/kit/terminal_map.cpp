// Colour, glyph and key tables of the terminal.
#include "ui/kit/terminal_map.h"

#include "ui/kit/kit.h"

namespace {

constexpr int BRIGHT = 8;
constexpr int BASE_COLOURS = 8;
// Terminal colour of each text-mode base colour: black, blue, green, cyan,
// red, magenta, brown, light grey.
constexpr int TERMINAL_BASE[BASE_COLOURS] = {0, 4, 2, 6, 1, 5, 3, 7};

struct glyph_entry {
  uint8_t ch;
  terminal_glyph glyph;
};
constexpr glyph_entry GLYPHS[] = {
    {0xB3, {GLYPH_VLINE, L'\u2502'}},    {0xC4, {GLYPH_HLINE, L'\u2500'}},
    {0xDA, {GLYPH_ULCORNER, L'\u250C'}}, {0xBF, {GLYPH_URCORNER, L'\u2510'}},
    {0xC0, {GLYPH_LLCORNER, L'\u2514'}}, {0xD9, {GLYPH_LRCORNER, L'\u2518'}},
    {0xBA, {GLYPH_VLINE, L'\u2551'}},    {0xCD, {GLYPH_HLINE, L'\u2550'}},
    {0xC9, {GLYPH_ULCORNER, L'\u2554'}}, {0xBB, {GLYPH_URCORNER, L'\u2557'}},
    {0xC8, {GLYPH_LLCORNER, L'\u255A'}}, {0xBC, {GLYPH_LRCORNER, L'\u255D'}},
    {0x18, {GLYPH_UARROW, L'\u2191'}},   {0x19, {GLYPH_DARROW, L'\u2193'}},
    {0x1A, {GLYPH_RARROW, L'\u2192'}},   {0x1B, {GLYPH_LARROW, L'\u2190'}},
};

constexpr int FIRST_PRINTABLE = 0x20;
constexpr int LAST_PRINTABLE = 0x7E;

// US-keyboard scan code of every printable character, from 0x20 on.
constexpr uint8_t SCAN_OF_PRINTABLE[LAST_PRINTABLE - FIRST_PRINTABLE + 1] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr int CTRL_A = 1;
constexpr int CTRL_Z = 26;
constexpr int ASCII_BACKSPACE = 8;
constexpr int ASCII_TAB = 9;
constexpr int ASCII_LINE_FEED = 10;
constexpr int ASCII_RETURN = 13;
constexpr int ASCII_ESC = 27;
constexpr int ASCII_DELETE = 127;

uint16_t with_scan(int scan, int c) { return static_cast<uint16_t>(scan << 8 | c); }

}  // namespace

int terminal_colour(int n, bool sixteen) {
  int colour = TERMINAL_BASE[n & (BASE_COLOURS - 1)];
  return (n & BRIGHT) && sixteen ? colour + BRIGHT : colour;
}

bool terminal_bold(int n, bool sixteen) { return (n & BRIGHT) && !sixteen; }

terminal_glyph terminal_glyph_of(uint8_t ch) {
  if (ch >= FIRST_PRINTABLE && ch <= LAST_PRINTABLE) return {GLYPH_TEXT, static_cast<wchar_t>(ch)};
  for (const glyph_entry &e : GLYPHS) {
    if (e.ch == ch) return e.glyph;
  }
  return {GLYPH_BLANK, L' '};
}

uint16_t terminal_key_of_char(int c) {
  switch (c) {
    case ASCII_ESC: return KC_ESC;
    case ASCII_LINE_FEED:
    case ASCII_RETURN: return KC_ENTER;
    case ASCII_BACKSPACE:
    case ASCII_DELETE: return KC_BACKSPACE;
    case ASCII_TAB: return KC_TAB;
    default: break;
  }
  if (c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE) {
    return with_scan(SCAN_OF_PRINTABLE[c - FIRST_PRINTABLE], c);
  }
  if (c >= CTRL_A && c <= CTRL_Z) {
    int letter = 'a' + c - CTRL_A;
    return with_scan(SCAN_OF_PRINTABLE[letter - FIRST_PRINTABLE], c);
  }
  return 0;
}
