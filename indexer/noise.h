// Noise words: the rejection test every candidate word passes.
//
// The list is read once per build, on the first test, from "noise.wds" in
// the working directory: its first NOISE_MAX_WORDS words, separated by any
// white space (as "%s" reads them; line structure does not matter). The
// words are kept whole, whatever their length, sorted by the
// case-insensitive comparison below and searched by binary search.
//
// Comparison: byte by byte after turning 'a'..'z' into 'A'..'Z' (no other
// byte changes), bytes unsigned; the first difference decides and a prefix
// sorts first.
//
// State: one file-scope table (the words and their count) and the load
// flag; noise_reset puts them back to program start. Reads "noise.wds"
// through fopenlog (role "noise_file"); writes no files.
#pragma once

#include "format/word_cut.h"

#include <cstdint>

constexpr const char *NOISE_FILE_NAME = WORD_CUT_NOISE_FILE;
constexpr int NOISE_MAX_WORDS = WORD_CUT_NOISE_MAX;
// Words shorter than this are dropped unless they begin with a digit.
constexpr int NOISE_MIN_WORD_LENGTH = WORD_CUT_MIN_LENGTH;

// 1 when WORD (zero-terminated, upper case) is dropped: shorter than
// NOISE_MIN_WORD_LENGTH characters and not beginning with a digit, or found
// in the noise-word list; else 0. The first call of a build loads the list
// (load_noise_words), whatever the word.
int16_t is_rejected_word(const char *word);

// The same for WORD of LENGTH characters (its zero byte at LENGTH), for the
// scanner, which knows the length.
int16_t is_rejected_word_sized(const char *word, int length);

// Reads "noise.wds" into the table and sorts it; returns the number of
// words loaded (0..NOISE_MAX_WORDS). When the file cannot be opened, prints
// "\n ERROR -- cant open file noise.wds" and ends the process with status 1.
int16_t load_noise_words();

// For a build whose words are tested on workers: reads "noise.wds" into
// the table now, without a journal entry, so that no test loads it; false
// (nothing changed) when it cannot be opened. noise_journal_load then
// journals the open and close at the place the build's first test would
// (once; later calls do nothing).
bool noise_load_ahead();
void noise_journal_load();

// True when the calling thread has tested a word since noise_clear_asked.
bool noise_asked();
void noise_clear_asked();

// 1 when the loaded table holds a word that compares equal to WORD (letter
// case ignored), else 0. No allocation.
int16_t is_noise_word(const char *word);

// Back to program start: the table is empty and the next is_rejected_word
// loads it again. For tests.
void noise_reset();
