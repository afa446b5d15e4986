// The search screen: a query field, the list of documents found, a preview
// of the current document's hits, the key legend and the status row, laid
// out on the window kit's 80x25 screen in the browser's colours, and the
// key loop that looks the query up again after every key that changes it.
//
//   rows  0-2   query window (single border): "Words:" and the entry field
//   rows  3-15  list window: one document a row (number, file, hits, title)
//   rows 16-22  preview window: the current document's first hit lines
//   rows 23-24  legend window: the key legend; row 24 the status row
//
// A look-up runs only when no key is waiting, so a look-up that the next
// key would overtake is never started; the preview waits the same way.
// Enter opens the current document in the browser's document view at its
// first hit; Esc there comes back to the list at the same row.
//
// State kept here: one screen at a time (file-scope in screen.cpp).
//
// Floor plan, from the ground floor up; each floor includes only the
// floors below it:
//   format -> indexer (wordcat) / finder (wordfind)
//   browser/kit -> browser/util -> browser view -> browse / quarry
// (quarry stands on the finder as well as on the browser's view).
#pragma once

#include "browser/kit/kit.h"
#include "quarry/search.h"

#include <string>

// Layout.
constexpr int QUARRY_QUERY_TOP = 0, QUARRY_QUERY_BOTTOM = 2;
constexpr int QUARRY_LIST_TOP = 3, QUARRY_LIST_BOTTOM = 15;
constexpr int QUARRY_LIST_ROWS = QUARRY_LIST_BOTTOM - QUARRY_LIST_TOP - 1;  // 11
constexpr int QUARRY_PREVIEW_TOP = 16, QUARRY_PREVIEW_BOTTOM = 22;
constexpr int QUARRY_PREVIEW_ROWS = QUARRY_PREVIEW_BOTTOM - QUARRY_PREVIEW_TOP - 1;  // 5
constexpr int QUARRY_LEGEND_TOP = 23, QUARRY_LEGEND_BOTTOM = 24;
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
