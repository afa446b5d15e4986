// The preview's lines around its hits, as grep -C shows them: each hit
// line with up to CONTEXT lines before and after it, groups that meet or
// overlap joined, a separator row between groups that do not.
//
// State: none.
#pragma once

#include "quarry/search.h"

#include <vector>

// A row of the preview.
struct quarry_preview_row {
  bool separator = false;  // the "--" between two groups (LINE unused)
  quarry_line line;        // a hit line as given, or a line beside it (no marks)
};

// The rows for HIT_LINES (of DOCUMENT's text, ascending, as
// quarry_hit_lines gives them) with CONTEXT lines around each, at most
// MAX_ROWS of them: the groups in order, cut where the rows run out. The
// text is read from its start up to the last line needed; a line beside a
// hit keeps its first QUARRY_CONTEXT_WIDTH bytes, without carriage returns,
// and a Ctrl-Z ends the text as it ends it for the browser. CONTEXT 0, or
// a text that cannot be read, gives the hit lines alone.
constexpr size_t QUARRY_CONTEXT_WIDTH = 512;
std::vector<quarry_preview_row> quarry_context_rows(const quarry_document &document,
                                                    const std::vector<quarry_line> &hit_lines,
                                                    int context, int max_rows);
