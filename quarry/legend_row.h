// The key legend of quarry's two screens (the list and the document view):
// one window over the screen's last two rows (23-24 at 80x25), the key
// labels drawn on the first in the browser's legend colours, the last left
// to the status row.
//
// State: none of its own; the legend list is the caller's.
#pragma once

#include "ui/kit/kit.h"
#include "ui/util/list.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct quarry_legend_key {
  uint16_t key;
  const char *label;
};

// Shown when a text no longer holds its words where the index puts them.
constexpr char QUARRY_TEXT_CHANGED[] = "The text has changed since it was indexed";

// Writes TEXT on the active window's top border so that it ends in column
// quarry_border_text_end() (two before the right corner of a window as wide
// as the screen: 77 at 80 columns), the border from column FROM up to there
// drawn again first: a title at the right that changes, such as the file
// and line shown.
int quarry_border_text_end();
void quarry_border_text(int from, const std::string &text);

// Opens the legend window, fills LEGEND (initialised here) with the COUNT
// KEYS and draws them; returns the window.
window_handle quarry_open_legend(const quarry_legend_key *keys, size_t count, record_list *legend);
// Draws LEGEND's keys again in the active window (the legend window, after
// the screen changed size).
void quarry_draw_legend(record_list *legend);
