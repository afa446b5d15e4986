// The text reader and word scanner: reads a text file in READ_BLOCK_SIZE
// blocks through the shared read buffer and cuts it into upper-cased words,
// dropping short and noise words.
#pragma once

#include <cstdint>
#include <cstdio>

// read_text_byte's value at end of input; distinct from every byte.
constexpr int TEXT_END = -1;
// Longest word the scanner delivers.
constexpr int WORD_MAX = 19;

// Starts a new text file: the block is empty and the current position 0.
void scanner_start_file();

// Offset of the byte read_text_byte returned last (0 before any).
int32_t scanner_position();

// Next byte of STREAM (0..255) or TEXT_END.
int read_text_byte(FILE *stream);

// Gives back the byte returned last, within the current block only.
void unread_text_byte();

// Delivers the next accepted word (upper case, at most WORD_MAX characters,
// into WORD of at least WORD_MAX + 4 bytes) and its word position. Returns 1,
// or 0 at end of input.
int16_t next_word(FILE *stream, char *word, int32_t *position);
