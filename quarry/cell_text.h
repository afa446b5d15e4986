// Text put in the cells of quarry's list and preview: one cell a byte off
// a UTF-8 screen, one cell a well-formed UTF-8 character on one.
//
// State: none.
#pragma once

#include <cstdint>
#include <string>

// Blanks LENGTH cells of ROW from COL of the active window in ATTR, then
// writes TEXT there, cut to LENGTH, bytes outside 0x20..0x7E as blanks.
// On a UTF-8 screen a well-formed UTF-8 character takes one cell: shown as
// itself, as '?' when it is wide or of no width, as a blank when it is a
// C1 control.
void quarry_put_text(int row, int col, int length, uint8_t attr, const std::string &text);

// Cells the bytes [FROM, TO) of TEXT take under quarry_put_text.
int quarry_cells_of(const std::string &text, int from, int to);

// The start of the unit of TEXT that holds byte AT (AT itself off a UTF-8
// screen or when no multi-byte character holds it).
int quarry_unit_start(const std::string &text, int at);

// N right-aligned in WIDTH columns.
std::string quarry_right_aligned(uint64_t n, int width);
