// The key legend of quarry's screens.
#include "quarry/legend_row.h"

#include "browser/util/legend.h"
#include "quarry/screen.h"

namespace {
constexpr uint8_t NO_BORDER_ATTR = 0;
constexpr uint8_t LEGEND_GROUP = 1;
}  // namespace

void quarry_border_text(int from, const std::string &text) {
  int width = QUARRY_BORDER_TEXT_END - from + 1;
  if (width <= 0) return;
  std::string line(static_cast<size_t>(width), '\xc4');
  window_border_text(line.c_str(), 0, from, QUARRY_BORDER_ATTR);
  if (text.empty()) return;
  std::string shown = text.substr(0, static_cast<size_t>(width));
  window_border_text(shown.c_str(), 0, QUARRY_BORDER_TEXT_END + 1 - static_cast<int>(shown.size()),
                     QUARRY_BORDER_ATTR);
}

window_handle quarry_open_legend(const quarry_legend_key *keys, size_t count, record_list *legend) {
  window_handle window = window_open(QUARRY_LEGEND_TOP, 0, QUARRY_LEGEND_BOTTOM, KIT_COLS - 1,
                                     BORDER_NONE, NO_BORDER_ATTR, QUARRY_LEGEND_ATTR);
  list_init(legend);
  for (size_t i = 0; i < count; i++) legend_set(keys[i].key, keys[i].label, legend, LEGEND_GROUP);
  legend_draw_group(legend, LEGEND_GROUP);
  return window;
}
