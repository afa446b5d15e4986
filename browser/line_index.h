// The browser's line index and view state, and the reader of the browsed file.
//
// The file is never held in memory. `line_file` reads it as text through a
// buffer of its own (every carriage return dropped, a Ctrl-Z byte ends the
// file, positions count the dropped bytes); the line index keeps the start
// offset of each of at most 15,000 lines, and lines are fetched on demand by
// seeking (every line, however many, once line_index_set_unlimited is on:
// the table then grows as the file is read). A line is what one read of at
// most 499 characters yields: up to and including the next line feed, or
// 499 characters, or the rest of the file. Lines are numbered from 1.
//
// State kept here: the line index (file-scope, filled by build_line_index and
// never changed afterwards) and the view state `browse_view` shared with the
// paging and the search. Texts are handled with their lengths, so a NUL byte
// in a line is an ordinary character.
#pragma once

#include "ui/kit/kit.h"

#include <cstdint>

constexpr int LINE_MAX_CHARS = 499;         // one read of a line
constexpr int LINE_BUFFER_SIZE = LINE_MAX_CHARS + 1;
constexpr int LINE_INDEX_MAX_LINES = 15000;  // lines that can be browsed
constexpr int LINE_INDEX_ENTRIES = LINE_INDEX_MAX_LINES + 1;
// A row of the page shows a display text as wide as the screen allows: the
// screen's columns less the page window's two borders and the blank column
// before the text (77 characters at 80 columns), of which the last is always
// blank: one character fewer is read for it.
int display_text_chars();   // kit_cols() - 3
int display_read_chars();   // display_text_chars() - 1
constexpr int DISPLAY_TEXT_MAX = KIT_MAX_COLS - 3;  // the widest display text
constexpr int DISPLAY_BUFFER_SIZE = DISPLAY_TEXT_MAX + 1;

constexpr int LINE_FILE_BUFFER_SIZE = 32768;  // bytes fetched per read
constexpr char LINE_END_OF_TEXT = 0x1A;       // Ctrl-Z: the text ends before it

// An open file read as text. Fields are the reader's own; use the functions.
struct line_file {
  int fd;                  // open descriptor, -1 when closed
  int64_t buffer_start;    // file offset of buffer[0]
  int buffered;            // text bytes in buffer: those before its first Ctrl-Z
  int next;                // index of the next byte to hand out
  bool at_end;             // end of file or a Ctrl-Z byte met since the last seek
  bool failed;             // a read error occurred since the last seek
  char buffer[LINE_FILE_BUFFER_SIZE];
};

// Outcome of line_file_open.
enum line_open_result { LINE_OPEN_OK, LINE_OPEN_MISSING };

// Opens PATH for reading into *FILE. Only a regular file that can be read is
// accepted; a missing or unreadable file, a directory, a device or a pipe
// gives LINE_OPEN_MISSING (nothing is left open). Never blocks on the open.
line_open_result line_file_open(const char *path, line_file *file);
// The same for a descriptor FD already open for reading (FILE owns it from
// now on, and closes it when it is not a regular file).
line_open_result line_file_adopt(int fd, line_file *file);
// Closes FILE (a closed FILE is left alone).
void line_file_close(line_file *file);
// Moves the read position to OFFSET (>= 0) and clears the end and error flags.
void line_file_seek(line_file *file, int64_t offset);
// Current read position: offset of the next byte not yet consumed.
int64_t line_file_tell(const line_file *file);
// Next character of the text: a byte 0..255, or -1 at the end of the file, at
// a Ctrl-Z byte (which is not consumed) or after a read error (file->failed).
int line_file_getc(line_file *file);
// Reads at most MAX characters into BUFFER (MAX + 1 bytes), ending after a
// line feed; BUFFER[length] is set to 0. Returns the length, 0 when nothing
// could be read (end of file or a read error).
int line_file_read(line_file *file, char *buffer, int max);

// ---- the line index ---------------------------------------------------------
// Indexes FILE from its start: fills the offsets, the line count (0..15,000,
// or any number with line_index_set_unlimited) and the truncation flag; resets the view state (column_shift 0, rows_shown
// 0, view_moved clear); the caller empties the search target with it.
// Returns false when a read error occurred (the lines indexed up to it
// stay), true otherwise.
bool build_line_index(line_file *file);
// The file has grown since it was indexed (it is being written while it is
// browsed): indexes what was added, the last line indexed again from its
// start (it may have been cut where the file ended). Returns the number of
// lines added; 0 when nothing was, after a read error (the index as it was)
// and once the index is cut at its limit.
int line_index_extend(line_file *file);
// Start offset of line N, 1 <= N <= line_count() + 1 (N = line_count() + 1
// gives the position where indexing stopped). Other N give -1.
int64_t line_offset(int n);
// Number of lines indexed, 0..LINE_INDEX_MAX_LINES (more when unlimited).
int line_count();
// ON: the next build_line_index indexes every line of the file, its table
// grown on the heap as needed (out of memory: check_allocation's stop);
// off (at program start): at most LINE_INDEX_MAX_LINES, the rest cut off.
void line_index_set_unlimited(bool on);
// The line holding file OFFSET: the largest N, 1 <= N <= line_count(), with
// line_offset(N) <= OFFSET; 0 when OFFSET lies before line 1 or the index is
// empty. Past the last line it gives line_count().
int line_at_offset(int64_t offset);
// The file's raw bytes from the start of line FIRST (1 <= FIRST <=
// line_count()), read into FILE's buffer as one block (or taken from the
// block already there): *TEXT points at the first byte of line FIRST and
// lines FIRST .. *END - 1 lie whole in the block, their bytes running from
// line_offset(FIRST) to line_offset(*END); carriage returns are still in
// them. The view lasts until the next read through FILE. Returns false
// (*TEXT nullptr, *END = FIRST) for a FIRST outside the index, after a read
// error, at the end of the file and when line FIRST alone does not fit in a
// block.
bool line_file_view(line_file *file, int first, const char **text, int *end);
// The file held more than LINE_INDEX_MAX_LINES lines (never when unlimited).
bool index_truncated();
// Empties the index (for tests).
void line_index_reset();
// For tests: offsets above LIMIT (1 <= LIMIT <= INT32_MAX) move the index
// to its 64-bit table, as those past 2 GiB do, until line_index_reset.
void line_index_set_narrow_limit(int64_t limit);

// Line N as shown under the current column_shift: the first column_shift
// characters of the line skipped (an empty text when the line ends or the
// file ends among them, or right after them), then at most display_read_chars() characters, a
// line feed ending the read and staying in the text; the read follows the
// file, so a piece of a longer physical line runs on into the next piece.
// BUFFER holds DISPLAY_BUFFER_SIZE bytes; *LENGTH gets the text's length and
// BUFFER[*LENGTH] is 0. Returns false (empty text) after a read error or for
// an N outside the index.
bool read_display_line(char *buffer, int n, line_file *file, int *length);
// Line N from its start: at most 499 characters, ending after a line feed,
// into BUFFER of LINE_BUFFER_SIZE bytes; *LENGTH gets the length. Returns
// false (length 0) when nothing can be read.
bool read_search_line(char *buffer, int n, line_file *file, int *length);

// ---- the view state -----------------------------------------------------------
// Shared by the paging, the search and the key loop. The top line of the page
// is bottom_line - rows_shown + 1.
struct view_state {
  int bottom_line;      // last line on the page; 1 before the first page, 0 for an empty file
  int rows_shown;       // rows of the page holding a line, 0..page_rows()
  int column_shift;     // characters hidden at the left: 0, 8, 16, ... (no upper limit)
  bool view_moved;      // set by every paging or shifting key, cleared when a search starts
};
extern view_state browse_view;

// The top line of the page.
inline int view_top_line() { return browse_view.bottom_line - browse_view.rows_shown + 1; }
