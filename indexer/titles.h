// Document title file "%s.TIB": one 100-byte record per document start.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int TITLE_RECORD_SIZE = 100;
constexpr int TITLE_TEXT_BYTES = 94;

// Appends the title record taken at POSITION of TEXT (the first record of a
// build empties the file) and leaves TEXT where it was.
void doctitle_out(FILE *text, int32_t position, const char *index_name);

// Back to program start: the next record empties the file.
void titles_reset();
