// The text reader and word scanner of the index builder.
//
// The reader takes a text file in blocks of READ_BLOCK_SIZE bytes into the
// shared read buffer (g_build.read_buffer) and hands them out one byte at a
// time; it keeps the block start offset, the bytes in the block, the index of
// the next byte and the current position (offset of the byte returned last).
// A byte can be given back only within the current block: a push-back never
// reaches into an earlier block. A regular file read from its start is read
// from the system many blocks at a time into a read-ahead buffer of the
// scanner's own; the blocks and their offsets stay the same.
//
// The word scanner cuts the bytes into upper-cased words with the machine of
// word_cut.h (five states: between-words, in-word, after-dot, after-hyphen,
// marker-check) and drops short and noise words through is_rejected_word.
// It recognises the separator marker g_build.marker (at most WORD_MAX of its
// bytes count) when it stands as a word.
//
// State: one file-scope reader record, reset by scanner_start_file, and the
// read-ahead buffer. Writes no files.
#pragma once

#include "format/word_cut.h"

#include <cstdint>
#include <cstdio>

// read_text_byte's value at end of input; distinct from every byte.
constexpr int TEXT_END = WORD_CUT_END;
// Longest word the scanner delivers.
constexpr int WORD_MAX = WORD_CUT_MAX;
// Room a caller gives next_word for the word, terminator included.
constexpr int WORD_BUFFER_SIZE = WORD_MAX + 4;
// An in-word append that brings a word to this length ends the word, so a
// run of 25 letters gives an 18-letter word and a 7-letter one.
constexpr int WORD_SPLIT_LENGTH = WORD_CUT_SPLIT;

// Whether next_word reads texts as UTF-8 (the default): each well-formed
// UTF-8 character is read as the ASCII bytes word_cut.h gives it, each
// other byte as itself, and every byte read has the offset of its
// character's first byte. Off, the bytes are read as they are. Set before
// any text is scanned; it holds for the whole build.
void scanner_read_utf8(bool utf8);
bool scanner_reads_utf8();

// The calling thread's block: BLOCK (READ_BLOCK_SIZE bytes) in place of
// g_build.read_buffer; nullptr goes back to that. Every thread has a reader
// of its own; only the build's thread uses g_build.read_buffer.
void scanner_use_block(unsigned char *block);

// Starts a new text file: the block is empty and the current position 0.
void scanner_start_file();

// Offset in the text file of the byte read_text_byte returned last (0 before
// any); once next_word has read the text as UTF-8, the offset of the first
// byte of the character it read last. A push-back does not change it.
int32_t scanner_position();

// Next byte of STREAM (0..255) or TEXT_END. When the block is used up, the
// next READ_BLOCK_SIZE bytes (fewer at the end) become the block, in
// g_build.read_buffer (which must hold READ_BLOCK_SIZE bytes); its start is
// the stream position after the previous block. At end of input the current
// position stays as it was, and every later call returns TEXT_END again.
// REQUIRES: scanner_start_file was called when STREAM was opened, and STREAM
// is read by nobody else (doctitle_out puts it back where it was).
int read_text_byte(FILE *stream);

// The position of STREAM as block-by-block reading leaves it: the offset
// just after the last block read (0 before the first, the text's length
// once its end was met), whatever the read-ahead has taken.
long scanner_stream_position(FILE *stream);

// Copies the COUNT (0 or more) bytes of the text at POSITION into OUT when
// the read-ahead holds them, or holds the whole rest of the text when fewer
// are left, and returns how many it copied (fewer than COUNT only where the
// text ends; 0 at or past its end). Returns -1 when it does not hold them:
// the caller then reads the stream itself.
int scanner_text_at(int32_t position, unsigned char *out, int count);

// Gives back the byte returned last, so the next read_text_byte returns it
// again (with the same current position). Does nothing at the start of a
// block, also after end of input.
void unread_text_byte();

// Delivers the next accepted word of STREAM: upper case, at most WORD_MAX
// characters, zero-terminated into WORD (WORD_BUFFER_SIZE bytes), and its
// word position (the current position when the scanner last started looking
// for it) into *POSITION. Returns 1, or 0 at end of input (WORD and
// *POSITION are then undefined). The first candidate word of a build loads
// the noise-word list; a missing "noise.wds" ends the process.
int16_t next_word(FILE *stream, char *word, int32_t *position);

// next_word, also giving the word's length (0..WORD_MAX) in *LENGTH.
int16_t next_word_sized(FILE *stream, char *word, int32_t *position, int *length);
