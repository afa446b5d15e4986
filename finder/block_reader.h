// Positioned reading of one index file through a few cached blocks, and
// binary search over a file of sorted text lines.
//
// The alphabetic index and the table file are searched where they lie on
// disk: a search seeks to a byte offset, resynchronises on the next line
// end and reads that one line, so a look-up touches a few blocks instead of
// the whole file. Lines need not have one length: the alphabetic index has
// 42-byte lines for ordinary words and longer ones for long entries.
//
// State: each block_file keeps its stream, the file's size, a few cached
// blocks and a count of the blocks read (for tests). No process-wide state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Bytes per cached block; reads are aligned to it.
constexpr int64_t BLOCK_SIZE = 4096;
// Blocks kept per file: a line may straddle two blocks, a look-up walks
// two places of the alphabetic index at once (its entries and the
// document-start entries), and the table is searched for each document
// that lies in another file than the one before: with this many the first
// steps of every such search stay cached (a look-up of 1,251 documents in
// as many files read 8,137 blocks of the table with four, 299 with 32).
constexpr int BLOCK_CACHE_SLOTS = 32;

// Longest line a search accepts unless told otherwise. Alphabetic-index
// lines are at most 71 bytes (a 49-character word, two 10-character fields,
// CR LF); anything longer marks a damaged file. (Table lines are 235 bytes
// while their fields fit and as long as their path and description else.)
constexpr int64_t BLOCK_LINE_MAX = 1024;

// One cached block.
struct block_slot {
  int64_t start = -1;    // offset of the block, -1 when the slot is empty
  std::string bytes;     // its bytes (fewer than BLOCK_SIZE at the end)
  uint64_t last_use = 0; // use stamp; the oldest slot is refilled first
};

struct block_file {
  std::FILE *stream = nullptr;            // open "rb", owned
  std::string name;                       // the path as opened, for messages
  int64_t size = 0;                       // file length in bytes
  block_slot slots[BLOCK_CACHE_SLOTS];    // the cached blocks
  uint64_t uses = 0;                      // use stamps handed out so far
  int last_slot = 0;                      // the slot used last, looked at first
  int64_t blocks_read = 0;                // blocks fetched from the file so far
  bool crlf_lines = false;                // a line that ends in LF alone is damage
};

// The reason block_open_regular gives for a name that is not a regular file.
constexpr const char BLOCK_NOT_REGULAR[] = "not a regular file";

// Opens NAME "rb" when it is a regular file and sets SIZE to its length;
// never waits (a FIFO is refused, not opened for a writer to come). Returns
// nullptr with the reason in ERROR (errno text, or BLOCK_NOT_REGULAR for a
// FIFO, device, directory or socket).
std::FILE *block_open_regular(const std::string &name, int64_t &size, std::string &error);

// Opens NAME for reading into FILE and notes its size, through
// block_open_regular. Returns false with the reason in ERROR when the file
// cannot be opened or is not a regular file; FILE is then left closed.
bool block_open(block_file &file, const std::string &name, std::string &error);

// Closes FILE's stream (if open) and forgets its cache.
void block_close(block_file &file);

// Empties FILE's cache, so that the next reads go to the file. For tests.
void block_forget(block_file &file);

// Copies up to LENGTH bytes from OFFSET (0 <= OFFSET) into OUT, fewer when
// the file ends first. Returns false when the stream refuses a read.
bool block_read(block_file &file, int64_t offset, int64_t length, std::string &out);

// One line of a sorted file: TEXT without its line end (CR LF or LF), START
// its offset, NEXT the offset just past its LF.
struct block_line {
  std::string text;
  int64_t start = 0;
  int64_t next = 0;
};

// Reads the line that begins at START (a line start). Returns false when no
// LF follows within MAX bytes or before the end of the file (an unfinished
// or damaged file), when the file's lines must end in CR LF and this one
// ends in LF alone, or when the read fails.
bool block_line_at(block_file &file, int64_t start, block_line &line,
                   int64_t max = BLOCK_LINE_MAX);

// Offset of the first line that begins at or after OFFSET (0 <= OFFSET <=
// size): OFFSET itself when it is 0 or follows an LF, else just past the
// next LF, or the file size when there is none. -1 when a read fails or no
// LF comes within MAX bytes (the line that holds OFFSET would be longer).
int64_t block_resync(block_file &file, int64_t offset, int64_t max = BLOCK_LINE_MAX);

// The start of the line that ends just before START (0 < START <= size,
// START a line start), looking back at most MAX bytes. -1 when it begins
// further back or a read fails.
int64_t block_line_before(block_file &file, int64_t start, int64_t max = BLOCK_LINE_MAX);

// Compares one line with the key being searched: negative when the line
// sorts before the key, zero or positive otherwise. Sets DAMAGED (leaves it
// alone otherwise) when the line cannot be understood.
using block_compare = std::function<int(std::string_view line, bool &damaged)>;

// Compares two lines of a sorted file: negative when A sorts before B, zero
// when they sort together, positive when after. Sets DAMAGED (leaves it
// alone otherwise) when a line cannot be understood.
using block_order = std::function<int(std::string_view a, std::string_view b, bool &damaged)>;

// Result of a search: AT the start of the first line that does not sort
// before the key (the file size when there is none), BEFORE the start of
// the line just before it (-1 when AT is where the search began).
struct block_bound {
  int64_t at = 0;
  int64_t before = -1;
};

// Binary search for the first line in [FROM, file size) that does not sort
// before the key, in a file whose lines ascend under COMPARE. FROM must be
// a line start. Each step seeks to the middle of the range, resynchronises
// on the next line end and reads one line; a range holding no further line
// start is finished by reading its few lines in order. With ORDER, every
// line read must sort strictly after the lines read before it that lie
// before it in the file and strictly before those that lie after it (a
// file out of order would send the search astray unseen). Returns false
// when a line is unfinished, longer than LINE_MAX, refused by COMPARE or
// ORDER, out of order, or a read fails; BOUND then holds nothing useful.
bool block_lower_bound(block_file &file, int64_t from, const block_compare &compare,
                       block_bound &bound, int64_t line_max = BLOCK_LINE_MAX,
                       const block_order &order = nullptr);
