// Process-wide state of one index build, shared by the indexing pass, the
// splitter and the driver: the document number, the decoded separator
// marker and the read buffer. It lives from program start to exit.
#pragma once

#include "format/index_format.h"
#include "format/word_cut.h"
#include "indexer/build_files.h"  // the files the build creates are held there

#include <cstdint>
#include <string>
#include <vector>

// Size of the block the text reader fills (bytes).
constexpr int READ_BLOCK_SIZE = WORD_CUT_READ_BLOCK;
// Room of the decoded marker, terminator included.
constexpr int MARKER_SIZE = 100;
// A build numbers documents 1..INDEX_MAX_DOCUMENTS (format/index_format.h).

struct build_state {
  int32_t document_number;          // 0 at start; +1 per listed file, +1 per further document
  char marker[MARKER_SIZE];         // decoded document separator, zero-terminated
  unsigned char *read_buffer;       // READ_BLOCK_SIZE bytes, owned by the driver
};

extern build_state g_build;

// Back to the program-start state (for tests). Does not free the buffer and
// forgets the files the build noted (build_files.h).
void build_state_reset();

// Adds 1 to the document number. A build that would pass INDEX_MAX_DOCUMENTS is
// refused with a console line before any wrapped value is written, exit 1.
void advance_document_number();
