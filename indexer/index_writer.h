// Index writer: the alphabetic index "%s.ALP" and the binary index "%s.BIN".
#pragma once

#include <cstdint>

constexpr int16_t INDEX_OPEN = 30;
constexpr int16_t INDEX_CLOSE = 31;
constexpr int16_t INDEX_LINE = 32;

// Mode 30 opens the two files named ALP and BIN; mode 32 writes LINE (a word
// line) and returns 1, or -1 when its first byte is outside 32..126; mode 31
// ends the last entry and closes; any other mode prints
// "\n BAD MODE int output_to_index" and returns 0.
int16_t output_to_index(const char *line, const char *alp, const char *bin, int16_t mode);

// Back to the program-start state (for tests).
void index_writer_reset();
