// Document title file "%s.TIB" of the whole index name: one record of
// INDEX_TITLE_RECORD bytes per document start, back to back, no header.
//
// Record (format/index_format.h): INDEX_TITLE_TEXT bytes of the text file
// from the title position, copied unchanged (INDEX_TITLE_FILL where the
// text ends first), then INDEX_TITLE_TAIL.
//
// The first record of a build creates the file anew ("wb"); every later one
// is appended ("ab"). Every record is journalled as an open and a close of
// the title file; in a sequential build it is handed to the system in one
// unbuffered write, so a record is in the file when doctitle_out returns. On
// several workers the records are gathered and written a block at a time
// (gathered_file.h), the file then holding the same bytes once the block is
// written; a record the system takes short is reported as it always is (for
// a block, when the block is written). The file itself stays open between
// records.
//
// State: one file-scope record: the first-record flag and the open title
// file with its name; titles_reset closes it and sets the flag again.
#pragma once

#include "format/index_format.h"

#include <cstdint>
#include <cstdio>


// Writes the title record taken at POSITION (offset from the start of TEXT,
// 0 or more; at or past the end gives an all-'*' text) to "%s.TIB" of
// INDEX_NAME (any length), and puts TEXT back at the position it had on
// entry, so a block reader over TEXT is not disturbed. A short write is
// reported on the console, a key is awaited and the build goes on. A title
// file that cannot be opened ends the process with status 1 after a console
// line naming it.
void doctitle_out(FILE *text, int32_t position, const char *index_name);

// The same record when the caller already holds its text: TITLE, the COUNT
// (0..INDEX_TITLE_TEXT) bytes of TEXT at POSITION, fewer than
// INDEX_TITLE_TEXT only where the text ends. TEXT is read only to report a
// short write.
void doctitle_out_known(FILE *text, int32_t position, const unsigned char *title, int count,
                        const char *index_name);

// The same record when the caller has read its text apart from the stream:
// TEXT_POSITION is where reading it through the stream would have left
// that, for the report of a short write.
void doctitle_out_taken(int32_t position, const unsigned char *title, int count, long text_position,
                        const char *index_name);

// True once a record of this build was written short (the build went on, but
// its title file lacks records); the driver then ends the run with status 1.
bool titles_incomplete();

// The name the title file was opened under ("" before the first record).
const char *titles_file_name();

// Back to program start: the title file is closed (its close is journalled
// already) and the next record creates it anew. For tests.
void titles_reset();
