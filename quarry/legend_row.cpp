// The key legend of quarry's screens.
#include "quarry/legend_row.h"

#include "ui/util/legend.h"
#include "quarry/screen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
constexpr uint8_t NO_BORDER_ATTR = 0;
constexpr uint8_t LEGEND_GROUP = 1;
}  // namespace

int quarry_border_text_end() { return quarry_layout_now().inside_cols - 1; }

void quarry_border_text(int from, const std::string &text) {
  const int end = quarry_border_text_end();
  // Both end columns count: from 2 to 77 is 76 cells.
  int width = end - from + 1;
  if (width <= 0) return;
  // The whole stretch is drawn over, so a short text leaves nothing of a longer one before it.
  std::string line(static_cast<size_t>(width), '\xc4');
  window_border_text(line.c_str(), 0, from, QUARRY_BORDER_ATTR);
  if (text.empty()) return;
  if (!kit_utf8_screen()) {
    std::string shown = text.substr(0, static_cast<size_t>(width));
    // Ends at END whatever its length: 10 bytes with END 77 start in column 68.
    window_border_text(shown.c_str(), 0, end + 1 - static_cast<int>(shown.size()),
                       QUARRY_BORDER_ATTR);
    return;
  }
  // On a UTF-8 screen a well-formed character takes one cell: itself, or
  // '?' where it is wide or of no width.
  std::string cells;
  std::vector<uint32_t> codes;  // per cell: 0 for the byte in CELLS
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  const int size = static_cast<int>(text.size());
  // CELLS and CODES grow together, one entry per column, and the text is cut at WIDTH cells,
  // between characters.
  for (int i = 0; i < size && static_cast<int>(cells.size()) < width;) {
    uint32_t code = 0;
    int n = kit_utf8_decode(bytes + i, size - i, &code);
    // No well-formed character starts here: the byte itself takes the cell, and one step forward
    // keeps the loop moving.
    if (n == 0) {
      cells += static_cast<char>(bytes[i]);
      codes.push_back(0);
      ++i;
      continue;
    }
    bool one_cell = kit_utf8_width(code) == 1;
    // The blank holds the column for a character put in below; '?' stands in for one that would
    // upset the count of one cell each.
    cells += one_cell ? ' ' : '?';
    codes.push_back(one_cell ? code : 0);
    i += n;
  }
  int from_col = end + 1 - static_cast<int>(cells.size());
  // The cells go first, since their blanks would wipe out characters already put there.
  window_border_text(cells.c_str(), 0, from_col, QUARRY_BORDER_ATTR);
  for (size_t c = 0; c < codes.size(); ++c)
    if (codes[c] != 0)
      window_border_put_wide(0, from_col + static_cast<int>(c), QUARRY_BORDER_ATTR, codes[c]);
}

// The caller keeps LEGEND for later redraws and empties it with list_clear when the window is done
// with.
window_handle quarry_open_legend(const quarry_legend_key *keys, size_t count, record_list *legend) {
  quarry_layout layout = quarry_layout_now();
  window_handle window = window_open(layout.legend_top, 0, layout.legend_bottom, layout.cols - 1,
                                     BORDER_NONE, NO_BORDER_ATTR, QUARRY_LEGEND_ATTR);
  list_init(legend);
  for (size_t i = 0; i < count; i++) legend_set(keys[i].key, keys[i].label, legend, LEGEND_GROUP);
  quarry_draw_legend(legend);
  return window;
}

void quarry_draw_legend(record_list *legend) { legend_draw_group(legend, LEGEND_GROUP); }
