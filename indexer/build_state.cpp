/*
 * Holds the build's one shared record, with its reset and its bounded document counter.
 */
#include "indexer/build_state.h"

#include "indexer/build_files.h"
#include "indexer/journal.h"
#include "indexer/reports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

build_state g_build;

void build_state_reset() {
  build_files_reset();
  g_build.document_number = 0;
  std::memset(g_build.marker, 0, sizeof g_build.marker);
  g_build.read_buffer = nullptr;
}

void advance_document_number() {
  // Tested before the increment, so INDEX_MAX_DOCUMENTS - 1 still advances to the last valid
  // number.
  if (g_build.document_number >= INDEX_MAX_DOCUMENTS) {
    fail_console(reports::TOO_MANY_DOCUMENTS, static_cast<long>(INDEX_MAX_DOCUMENTS));
  }
  ++g_build.document_number;
}
