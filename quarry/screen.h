// The search screen: a query field, the list of documents found, a preview
// of the current document's hits, the key legend and the status row, laid
// out on the window kit's screen in the browser's colours, and the key loop
// that looks the query up again after every key that changes it.
//
// At 80x25, the first design's screen:
//   rows  0-2   query window (single border): "Words:" and the entry field
//   rows  3-15  list window: one document a row (number, file, hits, title)
//   rows 16-22  preview window: the current document's first hit lines
//   rows 23-24  legend window: the key legend; row 24 the status row
// Every window spans the screen's width; a screen of other rows than 25
// gives the list two thirds of the difference and the preview the rest (at
// 80x24 the list has a row fewer), and the screen is laid out again when
// the terminal changes its size.
//
// A look-up runs only when no key is waiting, so a look-up that the next
// key would overtake is never started; the preview waits the same way.
// Enter opens the current document in the browser's document view at its
// first hit; Esc there comes back to the list at the same row.
//
// State kept here: one screen at a time (file-scope in screen.cpp); the
// list's rows, current and top row and the query last looked up are its
// model's (list_model.h).
//
// The floors of the whole kit, and which floor includes which, are drawn
// once, in README.md's "Layout".
#pragma once

#include "ui/kit/kit.h"
#include "quarry/search.h"

#include <string>

// Layout on a screen of ROWS x COLS (at least 80x24).
struct quarry_layout {
  int rows, cols;
  int list_top, list_bottom, list_rows;
  int preview_top, preview_bottom, preview_rows;
  int legend_top, legend_bottom;
  int inside_cols;  // of every bordered window
};
constexpr int QUARRY_QUERY_TOP = 0, QUARRY_QUERY_BOTTOM = 2;
constexpr quarry_layout quarry_layout_for(int rows, int cols) {
  constexpr int FIRST_LIST_BOTTOM = 15;
  int more = rows - KIT_ROWS;
  int preview_more = more / 3;  // none at 24 rows
  quarry_layout l{};
  l.rows = rows;
  l.cols = cols;
  l.list_top = QUARRY_QUERY_BOTTOM + 1;
  l.list_bottom = FIRST_LIST_BOTTOM + more - preview_more;
  l.list_rows = l.list_bottom - l.list_top - 1;
  l.preview_top = l.list_bottom + 1;
  l.legend_top = rows - 2;
  l.legend_bottom = rows - 1;
  l.preview_bottom = l.legend_top - 1;
  l.preview_rows = l.preview_bottom - l.preview_top - 1;
  l.inside_cols = cols - 2;
  return l;
}
// The layout of the kit's screen as it is now.
quarry_layout quarry_layout_now();
// The first design's layout (80x25), as its numbers are known.
constexpr quarry_layout QUARRY_FIRST_LAYOUT = quarry_layout_for(KIT_ROWS, KIT_COLS);
constexpr int QUARRY_LIST_TOP = QUARRY_FIRST_LAYOUT.list_top;              // 3
constexpr int QUARRY_LIST_BOTTOM = QUARRY_FIRST_LAYOUT.list_bottom;        // 15
constexpr int QUARRY_LIST_ROWS = QUARRY_FIRST_LAYOUT.list_rows;            // 11
constexpr int QUARRY_PREVIEW_TOP = QUARRY_FIRST_LAYOUT.preview_top;        // 16
constexpr int QUARRY_PREVIEW_BOTTOM = QUARRY_FIRST_LAYOUT.preview_bottom;  // 22
constexpr int QUARRY_PREVIEW_ROWS = QUARRY_FIRST_LAYOUT.preview_rows;      // 5
constexpr int QUARRY_LEGEND_TOP = QUARRY_FIRST_LAYOUT.legend_top;          // 23
constexpr int QUARRY_LEGEND_BOTTOM = QUARRY_FIRST_LAYOUT.legend_bottom;    // 24
constexpr int QUARRY_FIELD_COLUMN = 8;  // window column of the entry field
constexpr int QUARRY_FIELD_WIDTH = 69;  // characters a query can hold
constexpr int QUARRY_STATUS_COLUMN = 1;

// Colours (text-mode attributes), those of the browser.
constexpr uint8_t QUARRY_BORDER_ATTR = 27;    // light cyan on blue
constexpr uint8_t QUARRY_TEXT_ATTR = 30;      // yellow on blue
constexpr uint8_t QUARRY_FIELD_ATTR = 112;    // black on light grey: the field being edited
constexpr uint8_t QUARRY_CURRENT_ATTR = 112;  // the current row of the list
constexpr uint8_t QUARRY_MARK_ATTR = 113;     // blue on light grey: a hit
constexpr uint8_t QUARRY_NUMBER_ATTR = 27;    // line numbers of the preview
constexpr uint8_t QUARRY_LEGEND_ATTR = 87;    // light grey on magenta

// Key codes beyond the kit's.
constexpr uint16_t QUARRY_KEY_CTRL_O = 0x180F;
constexpr uint16_t QUARRY_KEY_Q_LOWER = 0x1071, QUARRY_KEY_Q_UPPER = 0x1051;
constexpr uint16_t QUARRY_KEY_CTRL_U = 0x1615;  // clears the field
constexpr uint16_t QUARRY_KEY_CTRL_W = 0x1117;  // removes the word before the cursor
constexpr uint16_t QUARRY_KEY_CTRL_A = 0x1E01;  // the cursor to the field's start
constexpr uint16_t QUARRY_KEY_CTRL_E = 0x1205;  // ... to the end of its text
constexpr uint16_t QUARRY_KEY_HELP = KC_F1;     // the keys (also '?')
constexpr uint16_t QUARRY_KEY_EDIT = KC_F1 + 0x300;  // F4: the current hit in the editor

// How a screen ended.
enum class quarry_end {
  done,     // Esc, or q with an empty field
  damaged,  // an index file turned out damaged; MESSAGE says which
};

// Runs the screen over SEARCH (its index open) with QUERY already typed
// and looked up, the cursor at its end. The screen and the cursor are
// given back as they were. On quarry_end::damaged MESSAGE holds the
// index_error's text.
quarry_end quarry_screen(quarry_search &search, const std::string &query, std::string &message);
