// The browser's page: every inside row of the view window (21 at 80x25,
// page_rows()), row r showing line top + r, every text exactly
// display_text_chars() characters (77 at 80 columns) drawn from window
// column 1 in yellow on blue, a highlighted span in blue on light grey; the
// line status ("Line: " and the top line padded to 5) on row 1, column 68 of
// the legend window; and the eight movement keys of the key loop.
//
// State kept here: the window of the line status and the marked words (see
// page_set_marks), both set by the view (view.h). It reads lines through
// read_display_line and changes the view state (bottom_line, rows_shown,
// column_shift). All drawing goes to the active window, which must be the
// page window (the line status switches to its own window and back). A
// failed line read stops an operation where it stands.
#pragma once

#include "ui/kit/kit.h"
#include "browser/line_index.h"

#include <cstdint>

// The rows of the page: the screen's rows but the legend's two below the
// view window and its two borders (21 at 80x25, window rows 0..20).
int page_rows();
int page_last_row();                     // page_rows() - 1
constexpr int PAGE_MAX_ROWS = KIT_MAX_ROWS - 4;
constexpr int PAGE_TEXT_COLUMN = 1;      // window column where every text starts
constexpr int PAGE_SHIFT_STEP = 8;       // columns per Left or Right
constexpr uint8_t PAGE_TEXT_ATTR = 30;   // yellow on blue
constexpr uint8_t PAGE_MARK_ATTR = 113;  // blue on light grey: a search hit
constexpr int LINE_STATUS_ROW = 1;       // in the legend window
constexpr int LINE_STATUS_COLUMN = 68;
constexpr int LINE_STATUS_WIDTH = 5;
constexpr int PAGE_MARK_WORDS = 8;       // words page_set_marks keeps
constexpr int PAGE_MARK_WORD_CHARS = 40; // characters of each that count

// The window that holds the line status at row 1, column 68 (0: none, the
// status is not written).
extern window_handle page_line_status_window;

// How lines are laid out in cells from now on: UTF8 shows each valid UTF-8
// sequence as one character (a wide one in two cells), TAB_WIDTH > 0
// expands tabs to stops every TAB_WIDTH cells. Both off (at program start):
// one byte a cell, as the kit's first design shows a line.
void page_set_layout(bool utf8, int tab_width);
// Lines are laid out in cells (page_set_layout with either on).
bool page_in_cells();
// The cell column (from 0, no shift) at which byte BYTE of TEXT (LENGTH
// bytes of a line) is shown under the layout; the column after the line's
// last character for BYTE at or past its end. Without cells, BYTE itself
// is that column as the kit's first design counts.
int page_cell_column(const char *text, int length, int byte);
// Draws TEXT (LENGTH bytes of a whole line from its start) on page ROW as
// the page shows it under the current shift and layout, its bytes
// [MARK_FROM, MARK_TO) highlighted (none when they are equal), the marked
// words too; the window cursor is placed at ROW, 1 first.
void page_draw_text(int row, const char *text, int length, int mark_from, int mark_to);

// Every match (letter case ignored, as the search finds them) of the COUNT
// words at WORDS, each cut to 40 characters, is highlighted on every row
// drawn from now on; empty words and those past the first 8 are ignored.
// COUNT 0 marks nothing, the page as it has always been.
void page_set_marks(const char *const *words, int count);

// Turns TEXT (LENGTH characters, 0 <= LENGTH; BUFFER of DISPLAY_BUFFER_SIZE
// bytes, of which the first min(LENGTH, display_read_chars()) are read) in
// place into exactly display_text_chars() characters (77 at 80 columns) and
// a terminating 0: the first display_read_chars() characters kept, the first
// carriage return and the first line feed among them made blanks, blanks
// after them.
void prepare_display_line(char *text, int length);
// Draws TEXT (LENGTH characters, any bytes; only the first
// display_read_chars() count) on page ROW from window column 1 as a
// prepared display text in the text
// attribute: bytes 0x20-0x7E as themselves, every other byte as a blank.
// TEXT is not changed.
void draw_line(int row, const char *text, int length);
// As draw_line, with the characters at positions END - MARK_LENGTH up to
// END - 1 (from 0; those outside the display text ignored) in the highlight attribute.
// Both also highlight the matches of the marked words in the text.
void draw_line_marked(int row, const char *text, int length, int end, int mark_length);
// Reads and draws up to page_rows() lines from line FIRST (>= 1) on a cleared page,
// stopping at the first failed read; sets rows_shown to the lines drawn and
// bottom_line to FIRST + rows_shown - 1. Window cursor left at 0,1.
void fill_page(int first, line_file *file);
// Draws line N again on its page row, as fill_page would (the marked words
// highlighted, nothing else), when it is on the page; else does nothing.
void redraw_line(int n, line_file *file);
// Writes "Line: " and the top line padded to 5 characters in the line
// status window (if any), then makes the previously active window active
// again.
void show_line_status();

// The movement keys. Each shows "End of File" or "Top of File" as a timed
// note when it cannot move.
void line_down(line_file *file);      // one row up the page, next line at the foot
void line_up(line_file *file);        // one row down the page, previous line at the top
void page_down(line_file *file);      // the bottom line becomes the top line
void page_up(line_file *file);        // the top line becomes the bottom line
void half_page_down(line_file *file); // the top line moves 10 lines on, at most to the bottom line
void half_page_up(line_file *file);   // ... 10 lines back, at most to line 1
void go_first_page(line_file *file);
void go_last_page(line_file *file);
void shift_right(line_file *file);    // 8 more columns hidden at the left
void shift_left(line_file *file);     // 8 fewer, nothing below 8
