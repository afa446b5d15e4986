// A small terminal emulator for the benchmark's pty driver: it keeps the
// characters of an 80x25 screen as a program draws them with the escape
// sequences of an xterm-like terminal, so that the driver can tell when a
// text shows on the screen. Attributes and colours are read and dropped;
// every non-ASCII character (a UTF-8 sequence or a line-drawing glyph) is
// one cell holding SCREEN_OTHER_GLYPH.
//
// Sequences understood: printable text with pending wrap at the last column,
// CR, LF, BS, HT, the C1-less ESC forms (ESC 7/8, D, E, M, c, charset
// designations, OSC strings) and the CSI forms A-H, J, K, L, M, P, @, X, S,
// T, b, d, f, r, s, u, h/l (1049 and 47 switch to a cleared screen), m.
// Anything else is consumed and ignored.
//
// State: the screen record, one per emulator object; no globals.
#pragma once

#include <string>
#include <vector>

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;
constexpr char SCREEN_OTHER_GLYPH = '~';

class pty_screen {
 public:
  pty_screen();
  // Takes the next SIZE bytes of the program's output (any split of the
  // stream into calls gives the same screen).
  void feed(const char *data, size_t size);
  // True when TEXT (ASCII, not empty) stands within one row of the screen.
  bool shows(const std::string &text) const;
  // The screen as 25 lines of 80 characters, for diagnostics.
  std::string dump() const;

 private:
  enum class parse_state { ground, escape, escape_charset, csi, osc, osc_escape, utf8 };

  void put(char c);
  void line_feed();
  void reverse_line_feed();
  void scroll_up(int top, int bottom, int count);
  void scroll_down(int top, int bottom, int count);
  void erase(int row, int from_col, int to_col);
  void run_csi(char final_byte);
  void clamp_cursor();
  int param(size_t i, int fallback) const;

  std::vector<std::string> rows_;
  int row_ = 0, col_ = 0;
  bool wrap_pending_ = false;
  int saved_row_ = 0, saved_col_ = 0;
  int region_top_ = 0, region_bottom_ = SCREEN_ROWS - 1;
  bool line_drawing_ = false;  // G0 is the line-drawing set
  char last_char_ = ' ';
  parse_state state_ = parse_state::ground;
  std::string csi_;  // parameter and intermediate bytes of the CSI in hand
  int utf8_left_ = 0;
};
