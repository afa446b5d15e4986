// The window kit: a text screen of cells (character byte + attribute) as
// large as the terminal (at least 80x24; 80x25 is the first design's screen),
// a stack of windows that each save what lies beneath them, printing,
// scrolling, an entry form, keys, cursor, whole-screen save and restore and a
// clock. All drawing goes into the kit's own cell grid; a backend (terminal
// or in-memory, see backend.h) shows the grid and supplies keys and ticks.
//
// Coordinates: screen rows 0..kit_rows() - 1, columns 0..kit_cols() - 1;
// window rows and columns count from 0 inside the border. The screen takes
// the backend's size when the backend is attached and again whenever the
// backend reports a resize (KC_RESIZE); programs lay their windows out from
// kit_rows() and kit_cols() and again after kit_take_resize(). Attributes: foreground (bits 0-3) +
// 16 x background (bits 4-6), bit 7 blink. Failure codes are returned where
// the browser can ignore them.
//
// Each window keeps its own cells (border and inside); the screen is the
// desktop beneath (blank until a screen copy is put back) with the windows
// laid over it in stack order and their shadows recolouring what lies
// beneath them, so closing a window brings back exactly what it covered.
// The active window is always the front one: opening and activating bring a
// window to the front, closing makes the next one active.
//
// State kept here (kit.cpp, kit_form.cpp, kit_screen.cpp): the cell grid,
// the window stack, the screen cursor, the entry form and the attached
// backend, all in one file-scope struct reset by kit_attach (backend.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The first design's screen: the size of the in-memory backend unless it
// is given another, and the layout every size is measured against.
constexpr int KIT_ROWS = 25;
constexpr int KIT_COLS = 80;
// The smallest screen the programs run on, and the largest the kit keeps
// (a larger terminal shows the kit's screen in its top left-hand part).
constexpr int KIT_MIN_ROWS = 24;
constexpr int KIT_MIN_COLS = 80;
constexpr int KIT_MAX_ROWS = 200;
constexpr int KIT_MAX_COLS = 400;

// The screen's size now.
int kit_rows();
int kit_cols();
// True once after each change of the screen's size (then false until the
// next): the program lays its windows out again (window_reshape) and
// redraws them.
bool kit_take_resize();

// Border types of window_open.
constexpr int BORDER_SINGLE = 0;
constexpr int BORDER_DOUBLE = 1;
constexpr int BORDER_NONE = 5;

// Key codes: scan code x 256 + character code.
constexpr uint16_t KC_ESC = 0x011B;
constexpr uint16_t KC_ENTER = 0x1C0D;
constexpr uint16_t KC_BACKSPACE = 0x0E08;
constexpr uint16_t KC_TAB = 0x0F09;
constexpr uint16_t KC_UP = 0x4800;
constexpr uint16_t KC_DOWN = 0x5000;
constexpr uint16_t KC_LEFT = 0x4B00;
constexpr uint16_t KC_RIGHT = 0x4D00;
constexpr uint16_t KC_PGUP = 0x4900;
constexpr uint16_t KC_PGDN = 0x5100;
constexpr uint16_t KC_HOME = 0x4700;
constexpr uint16_t KC_END = 0x4F00;
constexpr uint16_t KC_F1 = 0x3B00;  // F1..F10 are 0x3B00..0x4400
constexpr uint16_t KC_F10 = 0x4400;
constexpr uint16_t KC_INSERT = 0x5200;
constexpr uint16_t KC_DELETE = 0x5300;
constexpr uint16_t KC_SHIFT_TAB = 0x0F00;
// Not a key: the terminal changed its size. key_get returns it after the
// kit has taken the new size (the windows stay where they were; forms and
// message boxes pass over it).
constexpr uint16_t KC_RESIZE = 0xFFFF;

// Most windows open at once; window_open refuses more.
constexpr int KIT_MAX_WINDOWS = 32;
// Most fields of one entry form; form_field ignores more.
constexpr int KIT_FORM_MAX_FIELDS = 16;

// A window handle; 0 is "no window".
using window_handle = int16_t;

// ---- windows -----------------------------------------------------------
// Opens a window over screen rows TOP..BOTTOM and columns LEFT..RIGHT (the
// border included), saving what lies beneath, drawing BORDER in BORDER_ATTR
// and blanking the inside in TEXT_ATTR. The new window is active, its cursor
// at 0,0, and the screen cursor moves there.
// REQUIRES: 0 <= TOP, BOTTOM < kit_rows(), 0 <= LEFT, RIGHT < kit_cols(), and at
// least one inside row and column (TOP + 2 <= BOTTOM and LEFT + 2 <= RIGHT
// with a border, TOP <= BOTTOM and LEFT <= RIGHT without); BORDER one of
// the three types. Otherwise, with KIT_MAX_WINDOWS open, or with no memory
// for the window's cells, nothing is drawn and 0 is returned. Otherwise the
// window's handle (1, 2, ... in order of opening) is returned.
window_handle window_open(int top, int left, int bottom, int right, int border,
                          uint8_t border_attr, uint8_t text_attr);
// Gives the window HANDLE the rectangle TOP..BOTTOM, LEFT..RIGHT (as
// window_open requires it), keeping its handle, border, attributes, shadow
// and place in the stack: the frame is drawn again, the inside blanked in the
// text attribute (titles and contents are the caller's to draw again) and
// its cursor put at 0,0. Returns 0, or -1 (nothing changed) for an unknown
// handle, a rectangle window_open would refuse or no memory for the cells.
int window_reshape(window_handle handle, int top, int left, int bottom, int right);
// Closes the active window and restores the screen beneath it; the window
// below becomes active and the screen cursor moves to its cursor (with no
// window left, back where it was when the closed window was opened).
// Returns 0, or -1 when no window is open.
int window_close();
// Recolours (keeping the characters) the two columns right of the active
// window and the row below it, shifted two columns right, with ATTR: for a
// window over rows T..B and columns L..R, columns R+1 and R+2 of rows
// T+1..B+1 and row B+1 from column L+2. Cells off the screen are skipped.
// The shadow lasts while the window is open. Returns 0, or -1 with no window.
int window_shadow(uint8_t attr);
// Makes HANDLE active and brings it to the front (redrawing it over the
// others). Returns 0, or -1 for an unknown handle.
int window_activate(window_handle handle);
// The active window's handle, 0 when none.
window_handle window_active();
// The active window's text attribute (0 with no window).
uint8_t window_text_attr();
// Moves the active window's cursor (and the screen cursor with it), if ROW,
// COL lie inside. Returns 0 or -1.
int window_goto(int row, int col);
// Writes TEXT at ROW, COL in ATTR, cut at the right edge; the cursor does not
// move. Returns 0, or -1 when ROW, COL lie outside (nothing drawn).
int window_print_at(int row, int col, uint8_t attr, const char *text);
// Writes one character. Returns 0, or -1 outside the window (not drawn).
int window_put_char(int row, int col, uint8_t attr, char ch);
// Writes the Unicode character CODE (0x80..0x10FFFF) at ROW, COL in ATTR;
// DOUBLE_WIDTH: a character two cells wide, in COL and COL + 1 (written as
// two blanks when COL + 1 lies outside the window). Returns 0, or -1 when
// ROW, COL lie outside or CODE is out of range (nothing drawn).
int window_put_wide(int row, int col, uint8_t attr, uint32_t code, bool double_width);
// Gives the cell at ROW, COL the attribute ATTR, keeping its character.
// Returns 0, or -1 outside the window.
int window_recolour(int row, int col, uint8_t attr);
// Writes at the cursor in the text attribute; '\n' moves to the next row,
// column 0, '\r' to column 0. A character past the right edge goes to the
// next row; past the last row the inside scrolls up one row. The cursor ends
// after the text. Output is cut at KIT_PRINTF_MAX bytes. Returns 0, or -1
// with no window.
constexpr int KIT_PRINTF_MAX = 512;
int window_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Placements of window_title.
constexpr int TITLE_LEFT = 1;    // two columns in from the left corner
constexpr int TITLE_CENTER = 2;  // centred on the border
constexpr int TITLE_RIGHT = 3;   // ending two columns before the right corner
// Writes TEXT on the top border at PLACEMENT, cut at the corners. Returns 0,
// or -1 with no window, no border or an unknown placement.
int window_title(const char *text, int placement, uint8_t attr);
// Writes TEXT on the bottom border (BOTTOM true) or top border, starting
// COL columns right of the corner, cut before the other corner. Returns 0 or
// -1 (no window, no border, COL outside the border's run).
int window_border_text(const char *text, int bottom, int col, uint8_t attr);
// Puts the Unicode character CODE (one cell, U+0080 and up) on the border
// at COL, as window_border_text puts a byte: 0, or -1 where it cannot.
int window_border_put_wide(int bottom, int col, uint8_t attr, uint32_t code);
// Blanks the inside in ATTR and puts the cursor at 0,0.
int window_clear(uint8_t attr);
// UP true: rows 0..ROW rise one and ROW becomes blank; UP false: rows
// ROW..last sink one and ROW becomes blank. Blanks take the text attribute.
// Returns 0, or -1 when ROW lies outside (nothing moved).
int window_scroll(int row, int up);

// ---- entry form (in the active window) ------------------------------------
// Key source of a form: returns a key for the form to edit with, or sets
// *DONE to end the form (the key returned with it is not used).
using form_key_routine = uint16_t (*)(int *done);
// Starts a new form, without fields, in the active window: fields are drawn
// in IDLE_ATTR, the field being edited in EDIT_ATTR while the form runs.
void form_begin(uint8_t idle_attr, uint8_t edit_attr);
// A field at window ROW, COL as wide as TEMPLATE (at most KIT_COLS
// characters); each '*' position takes bytes 0x20-0x7E, any other template
// character stands fixed in the field. BUFFER (template length + 1 bytes)
// is blanked unless KEEP (a kept text is padded with blanks to the width);
// it always holds the field's text, edited in place while the form runs. The
// field is drawn at once in the idle attribute.
void form_field(int row, int col, char *buffer, const char *templ, int keep);
// Keys come from ROUTINE (nullptr: key_get, Esc ends the form).
void form_key_source(form_key_routine routine);
// Edits until the key source sets done, starting in the first field. Keys:
// printable 0x20-0x7E inserts at the cursor (overwrites after Insert; an
// insert into a full field is refused), Backspace, Delete, Left, Right,
// Home, End (after the last non-blank), Tab / Enter / Down to the next
// field, Shift-Tab / Up to the one before; other keys are ignored. The
// cursor is shown while editing and left as it was afterwards. Returns 0, or
// -1 when the form has no field or its window is gone (nothing edited).
// The key source may begin and run a form of its own (a box asking for a
// text); the outer form goes on editing its own fields afterwards, and ends
// when its window has been closed meanwhile.
int form_run();

// ---- keys, cursor, screen, clock --------------------------------------------
// Keys come from the backend; without one, key_get gives KC_ESC and no key
// is ever waiting. The screen is shown before every wait. A resize the
// backend reports is taken whatever reads it (key_flush, key_wait and
// key_waiting included); only key_get hands KC_RESIZE on.
uint16_t key_get();        // waits for a key
bool key_waiting();        // a key is waiting (does not wait)
void key_flush();          // throws away every waiting key
uint16_t key_wait();       // flushes, then waits for one key (not KC_RESIZE)

void cursor_hide();
void cursor_show();        // visible again, with the shape it had
void cursor_normal();      // normal shape
void cursor_read(int *row, int *col);   // screen row, column
void cursor_place(int row, int col);    // ignored off the screen
bool kit_cursor_visible();

struct screen_copy;
// A copy of the whole screen (cells and cursor), or nullptr when memory is
// short. Put back on a screen of another size (after a resize), the part
// that fits is put back and the rest is blank.
screen_copy *screen_save();
// Puts COPY back as the desktop beneath every window (with no window open,
// the screen is then exactly the copy), restores the cursor, and frees COPY.
// A null COPY is ignored.
void screen_restore(screen_copy *copy);

// Waits COUNT ticks of the 18.2 Hz clock.
void delay_ticks(int count);

// ---- string operations ------------------------------------------------------
// Pads S with blanks or cuts it to LENGTH characters (S has LENGTH + 1 bytes).
char *text_set_length(char *s, int length);
char *text_trim_right(char *s);    // drops trailing white space
char *text_trim_left(char *s);     // drops leading white space, moving the rest
char *text_right_justify(char *s); // trailing blanks moved to the front
// Inserts TEXT into S at POS (S has room).
char *text_insert(char *s, const char *text, int pos);
bool text_is_blank(const char *s); // empty or white space only
// First occurrence of NEEDLE in TEXT, a-z equal to A-Z; nullptr if none.
const char *text_find_nocase(const char *needle, const char *text);

// Leaves the terminal (the backend's end) so that an error exit can write to
// standard error on a usable screen. The kit keeps working on its grid, but
// nothing is shown any more. Harmless without a backend or when done twice.
void kit_end();
// Lends the terminal to a program run in the foreground (an editor): the
// user's terminal modes and screen come back until kit_resume, which takes
// the terminal again and draws the whole grid anew, at the terminal's size
// then (a change is a resize: kit_take_resize). Harmless without a backend
// and after kit_end.
void kit_suspend();
void kit_resume();

// ---- UTF-8 text in cells ----------------------------------------------------
// True when the backend's terminal shows UTF-8 (false without a backend):
// screens that can show UTF-8 text as characters do so then only.
bool kit_utf8_screen();
// The well-formed UTF-8 sequence at TEXT (AVAILABLE bytes): its length and
// *CODE its code point; 0 when it is not one (overlong, a surrogate, past
// U+10FFFF, cut short, a lone byte).
int kit_utf8_decode(const unsigned char *text, int available, uint32_t *code);
// Cells CODE takes: 0 for C1 controls, combining marks and other
// zero-width characters, 2 for wide (CJK) ones, else 1.
int kit_utf8_width(uint32_t code);
// The unit of one cell at TEXT (AVAILABLE bytes) for screens that show
// UTF-8 text one cell per character: the bytes of a well-formed sequence,
// *CODE its code point when it is one cell wide, else 0 (the caller shows
// a stand-in); any other byte is a unit of its own (*CODE 0). Returns the
// unit's length, 0 only when AVAILABLE is 0.
int kit_utf8_unit(const char *text, int available, uint32_t *code);

// ---- the screen model -------------------------------------------------------
struct kit_cell {
  uint8_t ch;    // character byte, code page 437: 0x18-0x1B arrows, 0xB3/0xC4/0xDA... single and
                 // 0xBA/0xCD/0xC9... double box lines; the backend maps them to glyphs
  uint8_t attr;  // attribute
  // 0: the character is CH. With KIT_WIDE_CHAR set, a Unicode character instead: bits 0-12
  // hold its code point shifted right by 8 and CH its low 8 bits; KIT_WIDE_DOUBLE marks one
  // two cells wide, whose right half is the next cell (KIT_WIDE_CHAR + KIT_WIDE_RIGHT, CH a
  // blank). See kit_cell_code.
  uint16_t wide = 0;
};
constexpr uint16_t KIT_WIDE_CHAR = 0x8000;
constexpr uint16_t KIT_WIDE_DOUBLE = 0x4000;
constexpr uint16_t KIT_WIDE_RIGHT = 0x2000;
constexpr uint16_t KIT_WIDE_HIGH_BITS = 0x1FFF;
constexpr int KIT_WIDE_LOW_BITS = 8;
// The Unicode character of CELL; 0 for a cell of a byte and for a right half.
inline uint32_t kit_cell_code(kit_cell cell) {
  if ((cell.wide & KIT_WIDE_CHAR) == 0 || (cell.wide & KIT_WIDE_RIGHT) != 0) return 0;
  return static_cast<uint32_t>(cell.wide & KIT_WIDE_HIGH_BITS) << KIT_WIDE_LOW_BITS | cell.ch;
}
inline bool kit_cell_double(kit_cell cell) {
  return (cell.wide & (KIT_WIDE_CHAR | KIT_WIDE_DOUBLE)) == (KIT_WIDE_CHAR | KIT_WIDE_DOUBLE);
}
inline bool kit_cell_right_half(kit_cell cell) {
  return (cell.wide & (KIT_WIDE_CHAR | KIT_WIDE_RIGHT)) == (KIT_WIDE_CHAR | KIT_WIDE_RIGHT);
}
// The cell at screen ROW, COL as the kit last drew it; off the screen, a
// blank in attribute 0.
kit_cell kit_cell_at(int row, int col);

// A grid of cells of any size read as grid[row][col] (the kit's screen and
// desktop, screen copies, what a backend was shown).
class kit_grid {
 public:
  explicit kit_grid(int rows = 0, int cols = 0)
      : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)) {}
  void fill(kit_cell cell) { cells_.assign(cells_.size(), cell); }
  kit_cell *operator[](int row) { return &cells_[static_cast<std::size_t>(row * cols_)]; }
  const kit_cell *operator[](int row) const { return &cells_[static_cast<std::size_t>(row * cols_)]; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  int rows_, cols_;
  std::vector<kit_cell> cells_;
};
