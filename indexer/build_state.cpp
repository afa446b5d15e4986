#include "indexer/build_state.h"

#include "indexer/journal.h"

#include <cstdio>
#include <cstring>

build_state g_build;

void build_state_reset() {
  g_build.document_number = 0;
  std::memset(g_build.marker, 0, sizeof g_build.marker);
  g_build.read_buffer = nullptr;
}

void advance_document_number() {
  if (g_build.document_number >= MAX_DOCUMENTS) {
    std::printf("\n ERROR -- more than %ld documents: the index cannot number them",
                static_cast<long>(MAX_DOCUMENTS));
    indexer_fail();
  }
  ++g_build.document_number;
}
