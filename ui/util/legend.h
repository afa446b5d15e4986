// The key legend bar: short key labels such as "[PgUp]" or "[S]=Search"
// drawn on row 0 of a window so that the user sees which keys work.
//
// Each label is a `legend_entry` copied into a caller's record_list with the
// key it stands for and a group (one legend line; a program may register
// several and show one at a time). The part of a label before its first "="
// is the key, drawn in LEGEND_KEY_ATTR; from the "=" on it is the
// description, in LEGEND_LABEL_ATTR. A label without "=" has its arrow
// glyphs and brackets in the key attribute and the rest in the other.
//
// State kept here: `legend_target_window`, the window legend_show_group draws
// into (0, none, until legend_set_window). Drawing goes to the kit's active
// window; the kit's results are not checked, so a label running past the
// window's right edge is cut there.
#pragma once

#include "ui/kit/kit.h"
#include "ui/util/list.h"

#include <cstdint>

constexpr uint8_t LEGEND_KEY_ATTR = 91;    // 0x5B light cyan on magenta
constexpr uint8_t LEGEND_LABEL_ATTR = 81;  // 0x51 blue on magenta
constexpr uint16_t LEGEND_FIRST_COLUMN = 1;  // column of a group's first label
constexpr uint16_t LEGEND_LABEL_GAP = 2;     // columns between two labels

// A label of the legend, stored as a copy in the legend list.
struct legend_entry {
  uint16_t key;       // key code as key_get gives it (0 low byte: extended key)
  const char *label;  // NUL-terminated; only the pointer is kept, the text
                      // must outlive the list
  uint8_t group;      // legend line, from 1
};

// Registers LABEL for KEY in GROUP: an entry with the same key and group gets
// the new label and keeps its place, otherwise a new entry is appended.
// Out of memory ends the program (util_check_allocation, util_memory.h).
void legend_set(uint16_t key, const char *label, record_list *list, uint8_t group);
// Blanks the active window in its own text attribute and draws the labels of
// GROUP on its row 0, in list order, from column 1, two columns apart.
void legend_draw_group(record_list *list, uint8_t group);
// Draws LABEL on row 0 of the active window from COLUMN; returns the column
// of the next label, COLUMN + length + 2.
uint16_t legend_draw_label(const char *label, uint16_t column);

// 1 when an entry of any group has KEY, else 0.
uint8_t legend_has_key(uint16_t key, record_list *list);
// Removes the first entry in list order that has KEY, whatever its group;
// nothing when there is none.
void legend_remove(uint16_t key, record_list *list);
// Sets the window legend_show_group draws into.
void legend_set_window(window_handle handle);
// Draws GROUP into the target window (the active one when the target cannot
// be activated) and makes the previously active window active again.
void legend_show_group(record_list *list, uint8_t group);
// CURRENT_GROUP becomes 1 and HIGHEST_GROUP the largest group of any entry
// (at least 1); then shows group 1.
void legend_first_group(record_list *list, uint8_t &current_group, uint8_t &highest_group);
// Moves CURRENT_GROUP on by one, from HIGHEST_GROUP back to 1, and shows it.
void legend_next_group(record_list *list, uint8_t &current_group, uint8_t &highest_group);
// Sets CURRENT_GROUP to GROUP without drawing; returns GROUP.
uint8_t legend_select_group(uint8_t group, uint8_t &current_group);

// ---- the browser's legend ------------------------------------------------------
// Registers the browser's ten labels, all in group 1, in their order: the
// four arrows, [PgUp], [PgDn], [HOME]=TOP, [END]=BOTTOM, [S]=Search and
// [N]=Next Hit.
void legend_register_browser_keys(record_list *list);

// For tests: forgets the target window.
void legend_reset();
