// The browser's search: the S key asks for a text in an entry window and
// finds it from the top line of the page, the N key goes on to the next hit;
// letter case is ignored (a-z equal to A-Z, every other byte exact), the
// search never wraps, and each hit is highlighted on the page. Beside the
// keys of the kit's first design, which search forward, a text may be
// looked for backward (search_back_command).
//
// State kept here (file-scope, zero at start, see search_reset): the target
// of at most 40 characters (and up to 7 further words searched for with it,
// search_set_words), the line the search read last with its length, where
// the last hit lies (its end column, length, page row and line), and the
// window of the search progress (set by the view, view.h).
// Lines are read with read_search_line and searched with their lengths, so a
// NUL byte in a line hides nothing after it. Progress shows on the status
// window; "No target string" and "String not found" come in message boxes.
#pragma once

#include "ui/kit/kit.h"
#include "browser/line_index.h"

#include <cstdint>

constexpr int SEARCH_TARGET_CHARS = 40;
constexpr int SEARCH_TARGET_SIZE = SEARCH_TARGET_CHARS + 1;
constexpr int SEARCH_MODE_TOP = 1;       // search_file from the top line of the page
constexpr int SEARCH_MODE_CONTINUE = 0;  // search_file after the last hit
constexpr int SEARCH_STATUS_SHOW = 1;    // show_search_status modes
constexpr int SEARCH_STATUS_CLEAR = 0;
constexpr int SEARCH_WORDS_MAX = 8;      // the target and the further words

// The window that shows the search progress at row 0, column 1 (0: none,
// the progress is not shown).
extern window_handle search_status_window;

// The S key: asks for a target and, unless it is empty, removes the last
// hit's highlight (search_unmark_hit) and searches from the top line of the
// page. The cursor is hidden afterwards.
void search_command(line_file *file);
// The N key: the next hit after the last one while the view has not moved,
// otherwise a search from the top line of the page ("No target string" when
// there is no target). The cursor is hidden afterwards.
void next_hit_command(line_file *file);
// The previous hit (search_back), with the progress shown while it runs;
// "No target string" when there is no target. The cursor is hidden
// afterwards.
void previous_hit_command(line_file *file);

// Asks for a target as the S key does and looks for it backward
// (search_back): from before the last hit when the target is the same and
// the view has not moved since, else from the end of the page's bottom line
// up. Esc keeps the last target and goes on backward with it. The cursor is
// hidden afterwards.
void search_back_command(line_file *file);

// Removes the last hit's highlight, when there is one and its line is on
// the page (wherever paging has moved it), as a new search begins.
void search_unmark_hit(line_file *file);
// Runs the entry window over screen rows 1-5, columns 6-65; Enter sets the
// target from the field (trailing blanks dropped), Esc keeps the old one.
void ask_search_string();
// Key source of the entry form: Esc sets *DONE and returns the key; Enter
// takes the field's text as the target, sets *DONE and returns 256; any other
// key is returned for the form to edit with.
uint16_t search_entry_keys(int *done);
// MODE SEARCH_STATUS_SHOW writes "Searching for '<TARGET>'..." at column 1 of
// the status window, any other mode blanks it; the active window is kept.
void show_search_status(int mode, const char *target);
// Finds and shows the next hit: MODE SEARCH_MODE_TOP from the top line of the
// page, SEARCH_MODE_CONTINUE after the last hit in its line and then below
// it. A hit below the page becomes the top line of a new page; a hit needing
// another column shift redraws the page under it. Clears view_moved.
void search_file(int mode, line_file *file);
// CLEAR true: a search that finds nothing blanks its progress on the
// status window before the "String not found" box (a search asked for on
// the command line); false, as at program start: the progress stays
// behind the box until a key closes it, as the kit's first design shows it.
void search_clear_status_on_miss(bool clear);
// As search_file, FIRST >= 1 the line to search from (the top line of the
// page for SEARCH_MODE_TOP), 0 to continue after the last hit.
void search_from(int first, line_file *file);
// The hit before the last one: earlier in its line, else the last match in
// the nearest line above; without a hit to step back from, or after the
// view moved, the last match from the page's bottom line up. A hit off the
// page becomes the top line of a new page. Nothing found: "String not
// found", and the last hit stays as it was. Clears view_moved.
void search_back(line_file *file);
// Sets column_shift to the smallest multiple of 8 that leaves COLUMN (a hit's
// end) within 75 columns of it; true when the shift changed.
bool fit_shift_to_hit(int column);
// Column just past a match of TARGET found at MATCH inside LINE.
int match_end_column(const char *line, const char *target, const char *match);
// First match of TARGET (letter case ignored) in TEXT[FROM..LENGTH), where
// TEXT[LENGTH] is 0 and TEXT may hold NUL bytes (never part of a match);
// nullptr when none or FROM >= LENGTH.
const char *search_find(const char *text, int length, int from, const char *target);

// The first line from FIRST on that may hold a match of TARGET, found by
// scanning the raw bytes of the file in blocks: no line FIRST .. result - 1
// holds one. Gives line_count() when none of the lines from FIRST up to the
// one before the last does, and FIRST when the scan cannot help (FIRST at or
// past the last line, a target of bytes outside 0x20..0x7E, a block that
// cannot be read, a line longer than a block). The search reads the line it
// gives as a line; lines it passes count as read.
int search_next_candidate(int first, const char *target, line_file *file);

// The current target ("" when none).
const char *search_target();
// Empties the target and the further words, and forgets the last hit (the
// index is being built anew).
void search_clear_target();
// TEXT (cut to 40 characters) becomes the target, with no further words.
void search_set_target(const char *text);
// The first non-empty word of the COUNT at WORDS becomes the target, the
// next ones (up to 7 more) further words: a hit is then the first match of
// any of them (the longest where two start at one place). Each word is cut
// to 40 characters.
void search_set_words(const char *const *words, int count);
// Back to the state at program start (for tests).
void search_reset();
