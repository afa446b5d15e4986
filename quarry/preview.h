// The preview window's contents: the current document's hit lines (with
// the lines around them on a taller preview), each after its line number
// and from a column that lets its first hit show, the hits marked, and on
// the window's top border the file and the line of the first hit.
//
// State: none.
#pragma once

#include "quarry/context.h"
#include "quarry/search.h"

#include <string>
#include <vector>

// Lines shown around each hit line by a preview of PREVIEW_ROWS rows.
int quarry_preview_context(int preview_rows);

// Clears the active window (the preview, INSIDE_COLS wide inside its
// border) and draws ROWS from its first row.
void quarry_draw_preview(const std::vector<quarry_preview_row> &rows, int inside_cols);

// Writes on the active window's top border the file of DOCUMENT (from the
// list's FOLDER on) and the line of the first of its hit LINES; the border
// alone when DOCUMENT is null (no current row).
void quarry_draw_preview_place(const quarry_document *document, const std::vector<quarry_line> &lines,
                               const std::string &folder);
