// The screen of the benchmark's pty driver: the 80x25 terminal a program
// draws on, kept by libvterm (an xterm-like terminal: UTF-8, the alternate
// screen, the line-drawing set) and read back as text, so that the driver
// can tell when a text shows. Attributes and colours are not read; every
// cell holding a character outside ASCII (a UTF-8 character, a line-drawing
// glyph) reads as SCREEN_OTHER_GLYPH. Answers the terminal would give to
// queries are dropped, so a program that waits for one waits in vain.
//
// State: the terminal, one per screen object; no globals.
#pragma once

#include <cstddef>
#include <string>

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;
constexpr char SCREEN_OTHER_GLYPH = '~';

struct VTerm;
struct VTermScreen;

class pty_screen {
 public:
  pty_screen();
  ~pty_screen();
  pty_screen(const pty_screen &) = delete;
  pty_screen &operator=(const pty_screen &) = delete;

  // Takes the next SIZE bytes of the program's output (any split of the
  // stream into calls gives the same screen).
  void feed(const char *data, size_t size);
  // True when TEXT (ASCII, not empty) stands within one row of the screen.
  bool shows(const std::string &text) const;
  // The screen as 25 lines of 80 characters, for diagnostics.
  std::string dump() const;

 private:
  std::string row_text(int row) const;

  VTerm *terminal_;
  VTermScreen *screen_;
};
