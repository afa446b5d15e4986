// Index writer: the alphabetic index "%s.ALP" and the binary index "%s.BIN",
// fed with the single sorted stream of word lines of the final merge pass.
//
// Alphabetic index: one line per distinct word, in the order the words
// arrive (format/alp_line.h): the word, the byte offset of its first
// posting in the binary index and the number of its postings. Each line is
// written in two pieces: word and offset when the word's first posting
// arrives, count and CR LF when the next word arrives or the index is
// closed (so an index with no lines at all is the count 0 alone).
// Binary index: every posting as 4 bytes, least significant first, grouped
// by word in the order of the alphabetic index; no header or trailer.
//
// State: one file-scope writer record (the two streams, the current word,
// the first-line flag, the next offset, the posting count, and a block per
// file in which entries and postings gather before they are handed to the
// stream), set up once per run; index_writer_reset puts it back to program
// start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int16_t INDEX_OPEN = 30;
constexpr int16_t INDEX_CLOSE = 31;
constexpr int16_t INDEX_LINE = 32;

// Mode 30 opens the two files named ALP and BIN ("wb", through fopenlog);
// a name that does not begin with an ASCII letter or digit ends the process
// (status 1) with "\n BAD INDEX FILE NAME", a file that cannot be created
// with "\nFILE ERROR 9 -- can't open alpha index file %s" or
// "\nFILE ERROR 10 -- can't open binary index file %s". Returns 1.
// Mode 32 writes LINE, a word line: a white-space-delimited word (any
// length, case counts) and a hexadecimal posting (as strtoul reads it,
// taken to 32 bits), line end optional. Returns 1, or -1 when LINE is
// refused and nothing is written: it is null, its first byte lies outside
// 32..126, it holds no posting, or the index is not open. A write that fails
// ends the process (status 1) with "\n ERROR printing to alpha_index_file"
// or "\n ERROR writing to binary_index_file".
// Mode 31 ends the last entry and closes both files; returns 1 (a failed
// write or close ends the process as in mode 32).
// Any other mode prints "\n BAD MODE int output_to_index" and returns 0,
// changing nothing.
int16_t output_to_index(const char *line, const char *alp, const char *bin, int16_t mode);

// Mode 32 for a line given with its length: the same as output_to_index of
// the text of LINE up to its first zero byte (all of it when it holds none),
// without a copy.
int16_t index_write_line(std::string_view line);

// The word and the posting of the word line LINE as mode 32 reads them
// (the word points into LINE). False when mode 32 refuses the line for its
// own sake: it is empty, its first byte lies outside 32..126, or it holds no
// posting.
bool index_line_fields(std::string_view line, std::string_view &word, uint32_t &posting);

// Back to the program-start state (for tests). Streams left open are not
// closed.
void index_writer_reset();
