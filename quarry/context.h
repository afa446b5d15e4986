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
// quarry_hit_lines gives them, each with the offset of its first hit) with
// CONTEXT lines around each, at most MAX_ROWS of them: the groups in order,
// cut where the rows run out.
//
// The lines beside a hit are found in a bounded stretch of
// QUARRY_CONTEXT_REACH bytes on each side of its first hit, read only for
// the hit lines the rows get to, so neither a long line nor a hit deep in
// a big text makes the reading long: a line whose start lies beyond the
// stretch (and the lines past it) is not shown, nor is a line after the
// hit whose first QUARRY_CONTEXT_WIDTH bytes the stretch does not hold. A
// line beside a hit keeps its first QUARRY_CONTEXT_WIDTH bytes, without
// carriage returns; a Ctrl-Z ends the text as it ends it for the browser.
// CONTEXT 0, a text that cannot be read, or a hit line whose offset is not
// known gives the hit lines alone (around that line).
//
// STOP is asked before the stretches of each hit line are read: when it
// answers true, INTERRUPTED is set and no rows are given.
constexpr size_t QUARRY_CONTEXT_WIDTH = 512;
constexpr int64_t QUARRY_CONTEXT_REACH = 16384;
std::vector<quarry_preview_row> quarry_context_rows(const quarry_document &document,
                                                    const std::vector<quarry_line> &hit_lines,
                                                    int context, int max_rows,
                                                    const quarry_stop &stop, bool &interrupted);
// The same without a stop test.
std::vector<quarry_preview_row> quarry_context_rows(const quarry_document &document,
                                                    const std::vector<quarry_line> &hit_lines,
                                                    int context, int max_rows);
