// The terminal backend over curses (wide-character build).
#include "ui/kit/curses_backend.h"

#include "ui/kit/terminal_map.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr double TICKS_PER_SECOND = 18.2;
constexpr long NANOS_PER_SECOND = 1000000000L;
constexpr int ESCAPE_DELAY_MS = 25;
constexpr int BACKGROUND_COLOURS = 8;
constexpr int FOREGROUNDS_BRIGHT = 16;
constexpr int FOREGROUNDS_BASE = 8;
constexpr int NEUTRAL_FOREGROUND = 7;  // light grey, for black on black
constexpr uint8_t ATTR_BLINK = 0x80;
constexpr uint8_t ATTR_FOREGROUND = 0x0F;
constexpr int ATTR_BACKGROUND_SHIFT = 4;
constexpr int PAIR_TABLE_SIZE = FOREGROUNDS_BRIGHT * BACKGROUND_COLOURS + 1;  // pairs 0..128

class curses_backend final : public kit_backend {
 public:
  void present(const kit_grid &cells, int cursor_row, int cursor_col,
               bool cursor_visible) override;
  void size(int *rows, int *cols) override;
  bool utf8() override;
  bool key_waiting() override;
  uint16_t key_read() override;
  void wait_ticks(int count) override;
  void end() override { curses_backend_end(); }
  void suspend() override;
  void resume() override;
};

// The one terminal of the process.
struct terminal_state {
  bool running;          // curses mode is on
  bool lent;             // curses mode is off while another program has the terminal
  bool started;          // a backend was started (only one per process)
  bool at_exit_set;      // curses_backend_end registered with atexit
  bool utf8;             // the locale's character set is UTF-8
  bool colour;           // colours are used (else reverse and bold only)
  bool sixteen;          // bright foregrounds are colours of their own
  bool short_pairs;      // pair 0 (the default colours) would be needed
  int foregrounds;       // foreground colours in the pair table
  bool pair_ready[PAIR_TABLE_SIZE];  // init_pair done for this pair number
  uint16_t pending;      // key read ahead by key_waiting, 0 for none
  // In a UTF-8 locale a character above ASCII reaches the kit as its UTF-8
  // bytes, one key each (scan code 0): the first is returned, the rest wait
  // here, oldest first.
  uint16_t queued[4];
  int queued_count;
  SCREEN *screen;
  // The last grid presented, drawn whole after a resize.
  kit_grid shown;
  int rows, cols;                    // its size
  bool have_shown;
  int cursor_row, cursor_col;
  bool cursor_visible;
  curses_backend backend;
};
terminal_state term;

// Signals whose default action does not end the process (or that cannot
// be caught); every other signal ends it, and curses mode must be ended
// first, or the shell gets back a terminal without echo, in the alternate
// screen and with the cursor hidden.
constexpr int LASTING_SIGNALS[] = {SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN,
                                   SIGTTOU, SIGURG,  SIGWINCH, SIGKILL};

bool ends_the_process(int sig) {
  for (int lasting : LASTING_SIGNALS)
    if (sig == lasting) return false;
  return true;
}

void end_and_die(int sig) {
  if (term.running) {
    term.running = false;
    endwin();
  }
  // SA_RESETHAND put the default action back; the signal is delivered again
  // as soon as this handler returns.
  raise(sig);
}

// Catches every signal that ends the process and is at its default action
// now: SIGINT and SIGTERM have curses' own handler by now (it ends curses
// mode and exits with status 1), a signal that was ignored when the
// program started stays ignored, and a handler already set (by a sanitizer
// of a test build) is left to do its work. The process dies of the signal
// after curses mode has ended, so that its parent sees what ended it.
void catch_ending_signals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!ends_the_process(sig)) continue;
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) continue;  // one the C library keeps for itself
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction act = {};
    act.sa_handler = end_and_die;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND;
    sigaction(sig, &act, nullptr);
  }
}

// Takes the terminal out of flow control for the run: Ctrl-S would freeze
// the screen until Ctrl-Q, and a full-screen program has no use for it. The
// modes are curses' program modes from now on (kept over a resize and any
// return to curses mode); endwin gives back the user's modes, flow control
// with them.
void leave_flow_control() {
  struct termios modes;
  if (tcgetattr(STDOUT_FILENO, &modes) != 0 || (modes.c_iflag & IXON) == 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  if (tcsetattr(STDOUT_FILENO, TCSANOW, &modes) == 0) def_prog_mode();
}

// Keys curses reports as key codes.
struct special_key {
  int curses_key;
  uint16_t code;
};
const special_key SPECIAL_KEYS[] = {
    {KEY_UP, KC_UP},         {KEY_DOWN, KC_DOWN},       {KEY_LEFT, KC_LEFT},
    {KEY_RIGHT, KC_RIGHT},   {KEY_PPAGE, KC_PGUP},      {KEY_NPAGE, KC_PGDN},
    {KEY_HOME, KC_HOME},     {KEY_END, KC_END},         {KEY_A1, KC_HOME},
    {KEY_C1, KC_END},        {KEY_A3, KC_PGUP},         {KEY_C3, KC_PGDN},
    {KEY_IC, KC_INSERT},     {KEY_DC, KC_DELETE},       {KEY_BTAB, KC_SHIFT_TAB},
    {KEY_ENTER, KC_ENTER},   {KEY_BACKSPACE, KC_BACKSPACE},
};
constexpr int FUNCTION_KEYS = 10;
constexpr uint16_t FUNCTION_KEY_STEP = 0x0100;
constexpr int ASCII_LIMIT = 128;

int pair_of(int foreground, int background) {
  int pair = foreground + term.foregrounds * background;
  return term.short_pairs ? pair : pair + 1;
}

void set_up_colours() {
  term.colour = has_colors() && start_color() == OK;
  if (!term.colour) return;
  term.sixteen = COLORS >= FOREGROUNDS_BRIGHT &&
                 COLOR_PAIRS > FOREGROUNDS_BRIGHT * BACKGROUND_COLOURS;
  term.foregrounds = term.sixteen ? FOREGROUNDS_BRIGHT : FOREGROUNDS_BASE;
  term.short_pairs = COLOR_PAIRS <= FOREGROUNDS_BASE * BACKGROUND_COLOURS;
  if (COLOR_PAIRS < FOREGROUNDS_BASE * BACKGROUND_COLOURS) {
    term.colour = false;
    return;
  }
  // Each pair is set up when a cell first needs it (pair_for).
}

// The colour pair of FG on BG, set up with curses on its first use.
int pair_for(int fg, int bg) {
  int pair = pair_of(fg, bg);
  if (pair > 0 && !term.pair_ready[pair]) {
    init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
    term.pair_ready[pair] = true;
  }
  return pair;
}

chtype line_chtype(terminal_line_glyph line, uint8_t ch) {
  switch (line) {
    case GLYPH_TEXT: return ch;
    case GLYPH_HLINE: return ACS_HLINE;
    case GLYPH_VLINE: return ACS_VLINE;
    case GLYPH_ULCORNER: return ACS_ULCORNER;
    case GLYPH_URCORNER: return ACS_URCORNER;
    case GLYPH_LLCORNER: return ACS_LLCORNER;
    case GLYPH_LRCORNER: return ACS_LRCORNER;
    case GLYPH_UARROW: return ACS_UARROW;
    case GLYPH_DARROW: return ACS_DARROW;
    case GLYPH_RARROW: return ACS_RARROW;
    case GLYPH_LARROW: return ACS_LARROW;
    case GLYPH_BLANK: break;
  }
  return ' ';
}

// How a cell is shown: its glyph, curses attributes and colour pair.
struct cell_look {
  terminal_glyph glyph;
  attr_t attrs;
  int pair;
};

cell_look look_of(kit_cell cell) {
  int foreground = cell.attr & ATTR_FOREGROUND;
  int background = (cell.attr >> ATTR_BACKGROUND_SHIFT) & (BACKGROUND_COLOURS - 1);
  cell_look look = {terminal_glyph_of(cell.ch), (cell.attr & ATTR_BLINK) ? A_BLINK : A_NORMAL, 0};
  if (term.colour) {
    int fg = terminal_colour(foreground, term.sixteen);
    int bg = terminal_colour(background, false);
    if (terminal_bold(foreground, term.sixteen)) look.attrs |= A_BOLD;
    look.pair = pair_for(fg, bg);
    if (look.pair == 0) {  // black on black without a pair of its own: a blank
      look.pair = pair_for(NEUTRAL_FOREGROUND, 0);
      look.glyph = {GLYPH_BLANK, L' '};
    }
  } else {
    if (background != 0) look.attrs |= A_REVERSE;
    if (foreground & FOREGROUNDS_BASE) look.attrs |= A_BOLD;
  }
  return look;
}

bool same_cell(kit_cell a, kit_cell b) {
  return a.ch == b.ch && a.attr == b.attr && a.wide == b.wide;
}

bool has_wide(const kit_cell *cells, int count) {
  for (int i = 0; i < count; ++i)
    if (cells[i].wide != 0) return true;
  return false;
}

// Draws the COUNT cells at CELLS, some holding Unicode characters, one at a
// time: a character two cells wide over its own cell and its right half;
// a half without the other (something was drawn over one of them) as a
// blank. Without a UTF-8 locale each Unicode character shows as '?'.
void draw_run_wide(int row, int col, const kit_cell *cells, int count) {
  for (int i = 0; i < count; ++i) {
    kit_cell cell = cells[i];
    bool unicode = (cell.wide & KIT_WIDE_CHAR) != 0;
    cell_look look = look_of(unicode ? kit_cell{' ', cell.attr} : cell);
    bool left_half = kit_cell_double(cell);
    bool whole_pair = left_half && i + 1 < count && kit_cell_right_half(cells[i + 1]);
    wchar_t shown = look.glyph.unicode;
    if (kit_cell_right_half(cell) || (left_half && !whole_pair))
      shown = L' ';
    else if (unicode)
      shown = term.utf8 ? static_cast<wchar_t>(kit_cell_code(cell)) : L'?';
    if (term.utf8) {
      wchar_t text[2] = {shown, L'\0'};
      cchar_t one;
      setcchar(&one, text, look.attrs, static_cast<short>(look.pair), nullptr);
      mvadd_wch(row, col + i, &one);
      if (whole_pair) ++i;
    } else {
      chtype ch = !unicode ? line_chtype(look.glyph.line, cell.ch) : static_cast<chtype>(shown);
      mvaddch(row, col + i, ch | look.attrs | COLOR_PAIR(look.pair));
      if (whole_pair) mvaddch(row, col + ++i, static_cast<chtype>('?') | look.attrs | COLOR_PAIR(look.pair));
    }
  }
}

// Draws the COUNT cells at CELLS (1 <= COUNT <= KIT_MAX_COLS - COL) on ROW
// from COL in one call; a cell like the one before it reuses its rendition.
// Whatever lies outside the terminal (smaller than the grid) is left out.
void draw_run(int row, int col, const kit_cell *cells, int count) {
  if (row >= LINES || col >= COLS) return;
  count = std::min(count, COLS - col);
  if (has_wide(cells, count)) {
    draw_run_wide(row, col, cells, count);
  } else if (term.utf8) {
    cchar_t wide[KIT_MAX_COLS];
    for (int i = 0; i < count; ++i) {
      if (i > 0 && same_cell(cells[i], cells[i - 1])) {
        wide[i] = wide[i - 1];
        continue;
      }
      cell_look look = look_of(cells[i]);
      wchar_t text[2] = {look.glyph.unicode, L'\0'};
      setcchar(&wide[i], text, look.attrs, static_cast<short>(look.pair), nullptr);
    }
    mvadd_wchnstr(row, col, wide, count);
  } else {
    chtype narrow[KIT_MAX_COLS];
    for (int i = 0; i < count; ++i) {
      cell_look look = look_of(cells[i]);
      narrow[i] = line_chtype(look.glyph.line, cells[i].ch) | look.attrs | COLOR_PAIR(look.pair);
    }
    mvaddchnstr(row, col, narrow, count);
  }
}

// Shows the cursor as last presented and brings the terminal up to date. A
// hidden cursor is left at the bottom right-hand corner, where drawing the
// last cell of the grid leaves it (both kept on the terminal when it is
// smaller than the grid).
void place_cursor_and_refresh() {
  int row = term.cursor_visible ? term.cursor_row : term.rows - 1;
  int col = term.cursor_visible ? term.cursor_col : term.cols - 1;
  curs_set(term.cursor_visible ? 1 : 0);
  move(std::min(row, LINES - 1), std::min(col, COLS - 1));
  refresh();
}

// The kit's code of what wget_wch gave, 0 for nothing the kit knows.
uint16_t translate(int status, wint_t ch) {
  if (status == KEY_CODE_YES) {
    int key = static_cast<int>(ch);
    if (key == KEY_RESIZE) {
      // The next present draws every cell on a cleared terminal.
      if (term.have_shown) clearok(curscr, TRUE);
      term.have_shown = false;
      return KC_RESIZE;
    }
    for (const special_key &k : SPECIAL_KEYS) {
      if (k.curses_key == key) return k.code;
    }
    if (key >= KEY_F(1) && key <= KEY_F(FUNCTION_KEYS)) {
      return static_cast<uint16_t>(KC_F1 + (key - KEY_F(1)) * FUNCTION_KEY_STEP);
    }
    return 0;
  }
  if (ch < ASCII_LIMIT) return terminal_key_of_char(static_cast<int>(ch));
  // Off a UTF-8 locale, or a control of the C1 range: not a key.
  if (!term.utf8 || ch < 0xA0 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
  uint32_t code = static_cast<uint32_t>(ch);
  uint16_t bytes[4];
  int n;
  if (code < 0x800) {
    bytes[0] = static_cast<uint16_t>(0xC0 | code >> 6);
    n = 2;
  } else if (code < 0x10000) {
    bytes[0] = static_cast<uint16_t>(0xE0 | code >> 12);
    n = 3;
  } else {
    bytes[0] = static_cast<uint16_t>(0xF0 | code >> 18);
    n = 4;
  }
  for (int k = 1; k < n; ++k)
    bytes[k] = static_cast<uint16_t>(0x80 | ((code >> (6 * (n - 1 - k))) & 0x3F));
  for (int k = 1; k < n; ++k) term.queued[term.queued_count++] = bytes[k];
  return bytes[0];
}

// The oldest byte of a character waiting in the queue.
uint16_t take_queued() {
  uint16_t code = term.queued[0];
  for (int k = 1; k < term.queued_count; ++k) term.queued[k - 1] = term.queued[k];
  --term.queued_count;
  return code;
}

bool terminal_size(int *rows, int *cols) {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return false;
  *rows = size.ws_row;
  *cols = size.ws_col;
  return true;
}

void too_small(const char *program, int rows, int cols) {
  std::fprintf(stderr, "%s: the terminal is %d columns by %d rows; it needs at least %d by %d\n",
               program, cols, rows, KIT_MIN_COLS, KIT_MIN_ROWS);
}

}  // namespace

void curses_backend::size(int *rows, int *cols) {
  *rows = LINES;
  *cols = COLS;
}

void curses_backend::present(const kit_grid &cells, int cursor_row, int cursor_col,
                             bool cursor_visible) {
  // After the first present only the cells that changed are drawn again:
  // curses holds the others as they were, so the screen comes out the same.
  const int rows = cells.rows(), cols = cells.cols();
  bool all = !term.have_shown || rows != term.rows || cols != term.cols;
  if (rows != term.rows || cols != term.cols) term.shown = kit_grid(rows, cols);
  term.rows = rows;
  term.cols = cols;
  for (int r = 0; r < rows; ++r) {
    // A row with Unicode characters, now or before, is drawn whole when
    // anything in it changed, so that no run starts or ends inside a
    // character two cells wide.
    if (!all && (has_wide(cells[r], cols) || has_wide(term.shown[r], cols))) {
      int c = 0;
      while (c < cols && same_cell(cells[r][c], term.shown[r][c])) ++c;
      if (c == cols) continue;
      for (c = 0; c < cols; ++c) term.shown[r][c] = cells[r][c];
      if (term.running) draw_run(r, 0, cells[r], cols);
      continue;
    }
    for (int c = 0; c < cols;) {
      if (!all && same_cell(cells[r][c], term.shown[r][c])) {
        ++c;
        continue;
      }
      int from = c;
      for (; c < cols && (all || !same_cell(cells[r][c], term.shown[r][c])); ++c)
        term.shown[r][c] = cells[r][c];
      if (term.running) draw_run(r, from, &cells[r][from], c - from);
    }
  }
  term.have_shown = true;
  term.cursor_row = cursor_row;
  term.cursor_col = cursor_col;
  term.cursor_visible = cursor_visible;
  if (term.running) place_cursor_and_refresh();
}

bool curses_backend::utf8() { return term.utf8; }

bool curses_backend::key_waiting() {
  if (term.pending != 0 || term.queued_count > 0) return true;
  if (!term.running) return false;
  timeout(0);
  for (;;) {
    wint_t ch;
    int status = get_wch(&ch);
    if (status == ERR) return false;
    uint16_t code = translate(status, ch);
    if (code != 0) {
      term.pending = code;
      return true;
    }
  }
}

uint16_t curses_backend::key_read() {
  if (term.pending != 0) {
    uint16_t code = term.pending;
    term.pending = 0;
    return code;
  }
  if (term.queued_count > 0) return take_queued();
  if (!term.running) return KC_ESC;
  timeout(-1);
  for (;;) {
    wint_t ch;
    int status = get_wch(&ch);
    // A blocking read fails only when the terminal has gone: end as with Esc.
    if (status == ERR) return KC_ESC;
    uint16_t code = translate(status, ch);
    if (code != 0) return code;
  }
}

void curses_backend::wait_ticks(int count) {
  if (count <= 0) return;
  double seconds = count / TICKS_PER_SECOND;
  struct timespec left;
  left.tv_sec = static_cast<time_t>(seconds);
  left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * NANOS_PER_SECOND);
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void curses_backend::suspend() {
  if (!term.running) return;
  term.running = false;
  term.lent = true;
  endwin();
  std::fflush(stdout);
}

void curses_backend::resume() {
  if (!term.lent) return;
  term.lent = false;
  term.running = true;
  term.pending = 0;
  term.queued_count = 0;
  // The first refresh after endwin puts the program's modes back; the
  // terminal's screen is whatever the other program left, so every cell is
  // drawn again.
  doupdate();
  // A resize while the other program ran: curses takes the size now.
  int rows = 0, cols = 0;
  if (terminal_size(&rows, &cols) && (rows != LINES || cols != COLS)) resizeterm(rows, cols);
  if (term.have_shown) clearok(curscr, TRUE);
  term.have_shown = false;  // the next present draws every cell
}

kit_backend *curses_backend_start(const char *program) {
  if (term.started) return nullptr;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", program);
    return nullptr;
  }
  int rows = 0, cols = 0;
  if (terminal_size(&rows, &cols) && (rows < KIT_MIN_ROWS || cols < KIT_MIN_COLS)) {
    too_small(program, rows, cols);
    return nullptr;
  }
  std::setlocale(LC_CTYPE, "");
  term.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  term.screen = newterm(nullptr, stdout, stdin);
  if (term.screen == nullptr) {
    const char *type = std::getenv("TERM");
    std::fprintf(stderr, "%s: cannot use the terminal (TERM=%s)\n", program,
                 type != nullptr ? type : "");
    return nullptr;
  }
  set_term(term.screen);
  term.started = true;
  term.running = true;
  catch_ending_signals();
  if (!term.at_exit_set) {
    std::atexit(curses_backend_end);
    term.at_exit_set = true;
  }
  if (LINES < KIT_MIN_ROWS || COLS < KIT_MIN_COLS) {
    curses_backend_end();
    too_small(program, LINES, COLS);
    return nullptr;
  }
  // Until a screen has once been left and entered again, curses hands every
  // cursor motion of a refresh to the terminal in a write of its own (some
  // fifty for a full page). Leaving and entering once here, before anything
  // is drawn and before the terminal modes are set, lets each refresh go
  // out in one write; the terminal only gets one more switch to the user's
  // screen and back, and shows the same blank screen until the first page.
  endwin();
  doupdate();
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(ESCAPE_DELAY_MS);
  leave_flow_control();
  set_up_colours();
  return &term.backend;
}

void curses_backend_end() {
  term.lent = false;  // a terminal lent out stays with the user
  if (!term.running) return;
  term.running = false;
  endwin();
  std::fflush(stdout);
}
