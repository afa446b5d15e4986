// Noise words: the rejection test every candidate word passes. The list is
// read once per build from "noise.wds" (first 200 words, white-space
// separated), sorted case-insensitively and searched by binary search.
#pragma once

#include <cstdint>

constexpr const char *NOISE_FILE_NAME = "noise.wds";
constexpr int NOISE_MAX_WORDS = 200;

// 1 when WORD (upper case) is dropped: shorter than 3 characters and not
// starting with a digit, or a noise word. The first call loads the list; a
// missing "noise.wds" ends the process.
int16_t is_rejected_word(const char *word);

// Loads the list; returns the number of words (0..NOISE_MAX_WORDS).
int16_t load_noise_words();

// 1 when the loaded list holds WORD (letter case ignored).
int16_t is_noise_word(const char *word);

// Back to program start: the list is loaded again by the next test.
void noise_reset();
