// The view: one text file shown on a page as tall as the screen allows (21
// rows at 80x25), with the line status,
// the search and its highlighted hit, and words highlighted wherever they
// show. Programs put it on the screen: `browse` with its key legend, and a
// search screen that opens a document at a hit and goes back to its list.
//
// The view draws only into windows its user hands it (view_attach) and the
// boxes, notes and entry window that open over them and close again; it
// does not save or restore the screen, read keys (outside its message boxes
// and the search entry) or end the process (out of memory aside, through
// check_allocation). Its user opens the file, attaches the windows, shows a
// line, drives it with the operations below while the page window is the
// active window, and closes it; it can then open another file.
//
// State kept here: whether a file is open, and the file itself. The line
// index, the view state (line_index.h), the page's marked words (paging.h)
// and the search state (search.h) are the view's modules; there is one view
// per process.
//
// The floors of the whole kit, and which floor includes which, are drawn
// once, in README.md's "Layout".
#pragma once

#include "ui/kit/kit.h"

#include <cstdint>

// The page window as browse lays it out: every screen row but the two at
// the bottom, every column (rows 0-22, columns 0-79 at 80x25), a single
// border, its text yellow on blue. The page is its inside rows
// (page_rows(), window rows 0-20 at 80x25).
constexpr int VIEW_WINDOW_TOP = 0, VIEW_WINDOW_LEFT = 0;
int view_window_bottom();
int view_window_right();
constexpr uint8_t VIEW_BORDER_ATTR = 27;  // light cyan on blue
constexpr uint8_t VIEW_TEXT_ATTR = 30;    // yellow on blue

// Where the view draws. Only the page window is needed.
struct view_windows {
  window_handle page;           // the page: window rows 0-20, each text from column 1
  window_handle line_status;    // "Line: N" at its row 1, column 68; 0: not shown
  window_handle search_status;  // "Searching for '...'..." at its row 0, column 1; 0: not shown
};

enum view_open_result {
  VIEW_OPENED,      // indexed, ready to show
  VIEW_MISSING,     // not a regular file that can be read: nothing is open
  VIEW_READ_ERROR,  // a read error while indexing: nothing is open
};

// How the file is shown and indexed, for the files opened from now on.
// The default (all off) is the kit's first design.
struct view_options {
  bool utf8 = false;       // UTF-8 sequences shown as characters (a wide one in two cells)
  int tab_width = 0;       // tabs to stops every TAB_WIDTH cells; 0: a tab is a blank
  bool all_lines = false;  // every line indexed, past 15,000
  bool grows = false;      // the file is still being written: view_grow takes in what comes
};
void view_set_options(const view_options &options);

// Opens and indexes PATH (a file already open is closed first). The search
// target, its further words and the marked words are emptied and the view
// state reset; nothing is drawn.
view_open_result view_open(const char *path);
// The same for the descriptor FD, open for reading; the view owns it from
// now on (VIEW_MISSING when it is not a regular file).
view_open_result view_open_fd(int fd);
// Closes the file (nothing happens when none is open). The windows are the
// user's and stay.
void view_close();
bool view_is_open();

// Opens the page window laid out as above and returns it (0 when the kit
// has no room for it).
window_handle view_open_page_window();
// Where the view draws from now on.
void view_attach(const view_windows &windows);
// After the screen changed size: the page window is laid out again for it
// and the page drawn again from the same top line (clamped as view_show_line
// clamps it), with the line status and the marks; the page window is left
// active. The hit the last search highlighted is shown unmarked.
void view_fit_screen();

// Draws the page with line N at the top, N clamped to 1 .. the top line of
// the last page, and writes the line status. Clears nothing of the search.
void view_show_line(int n);
// The same for the line that holds file offset OFFSET.
void view_show_offset(int64_t offset);
// view_show_line as a movement: the view counts as moved afterwards.
void view_go_to_line(int n);

// The movements of the key loop; each shows "End of File" or "Top of File"
// when it cannot move and marks the view as moved (the next hit is then
// looked for from the top line of the page).
enum view_motion {
  VIEW_LINE_DOWN,
  VIEW_LINE_UP,
  VIEW_PAGE_DOWN,
  VIEW_PAGE_UP,
  VIEW_FIRST_PAGE,
  VIEW_LAST_PAGE,
  VIEW_SHIFT_RIGHT,
  VIEW_SHIFT_LEFT,
  VIEW_HALF_PAGE_DOWN,  // the top line 10 lines on (less's d)
  VIEW_HALF_PAGE_UP,    // ... 10 lines back (less's u)
};
void view_move(view_motion motion);

// The S key: asks for the text in the entry window and searches from the
// top line of the page (Esc keeps the last target).
void view_ask_and_search();
// Searches for TARGET (cut to 40 characters) from line FIRST (0: the top
// line of the page), as S does once the text is typed (the last hit's
// highlight removed first): the first hit is
// highlighted, a hit below the page becomes the top line; "No target
// string" for an empty TARGET, "String not found" when there is no hit,
// the search status blanked before it (it is no key's search: nothing
// waits behind the box).
void view_search(const char *target, int first);
// The same for the first match of any of COUNT words (at most 8 count).
void view_search_words(const char *const *words, int count, int first);
// ?: asks for the text as S does and searches backward (search.h,
// search_back_command).
void view_ask_and_search_back();
// The N key: the next hit.
void view_next_hit();
// The previous hit (search.h, search_back).
void view_previous_hit();
// Highlights every match of the COUNT words (letter case ignored, at most
// 8 count) on every row drawn from now on (call it before view_show_line);
// COUNT 0 ends it. The search's own hit shows over them.
void view_highlight(const char *const *words, int count);

// The keys browse gives the view (S search, N next hit, the eight
// movements; a letter counts in either case), each done as browse does
// it, and beside them the keys of less, by the character typed: Space and
// f a page down, b up; j, Enter and e a line down, k and y up; g and < the
// first page, G and > the last, or line N (view_go_to_line) when the digits
// of N were typed first; / as S, n as N; ? a backward search; d and u half
// a page down and up; Ctrl-F and Ctrl-B a page down and up. Returns false,
// doing nothing, for any other key (q and Q among them: ending is the
// caller's).
bool view_key(uint16_t key);
// Forgets the digits typed so far (as a new run of keys begins).
void view_key_reset();

// A stretch of the file's bytes, from OFFSET for LENGTH bytes.
struct view_span {
  int64_t offset;
  int length;
};
// Highlights the COUNT SPANS (ascending by offset; copied) wherever they
// show on the page, after every operation of the view from now on: the
// hits of a document as its index knows them. COUNT 0 ends it.
void view_mark_spans(const view_span *spans, int count);
// Brings SPAN onto the page as a search brings its hit: nothing moves when
// it shows already; otherwise the sideways shift is fitted to it and, when
// its line is not on the page, that line becomes the top line.
void view_show_span(const view_span &span);

// With view_options.grows: indexes what was added to the file since it
// was last looked at and, when the page has room for the new lines, draws
// it again (the line status too). Returns the number of lines added (0
// without the option, when nothing came, after a read error).
int view_grow();

// Where the page's last line ends in the file (0 before anything is shown).
int64_t view_page_end_offset();
// The page shows the last line indexed (or the file has none).
bool view_shows_last_line();

// The top line of the page, the lines of the file, and whether the file
// held more lines than the view can index.
int view_top_line_number();
// The rows of the page.
int view_page_rows();
// The line that holds file offset OFFSET (1 when the file has none).
int view_line_of_offset(int64_t offset);
int view_line_count();
bool view_truncated();
