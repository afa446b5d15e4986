// The in-memory backend: a key script ordered by arrival tick, a counter
// for a clock, and a copy of the last grid shown.
#include "ui/kit/backend.h"

#include <cstring>
#include <stdexcept>

void memory_backend::push(scripted_key key) {
  auto place = keys_.end();
  while (place != keys_.begin() && (place - 1)->at_tick > key.at_tick) --place;
  keys_.insert(place, key);
}

void memory_backend::push_key(uint16_t code, long at_tick) { push({code, at_tick, 0, 0}); }

void memory_backend::push_resize(int rows, int cols, long at_tick) {
  push({KC_RESIZE, at_tick, rows, cols});
}

void memory_backend::present(const kit_grid &cells, int row, int col, bool visible) {
  shown = cells;
  cursor_row = row;
  cursor_col = col;
  cursor_visible = visible;
  ++presents_;
}

bool memory_backend::key_waiting() { return !keys_.empty() && keys_.front().at_tick <= ticks_; }

uint16_t memory_backend::key_read() {
  if (keys_.empty()) throw std::runtime_error("key queue empty");
  scripted_key key = keys_.front();
  keys_.pop_front();
  if (key.at_tick > ticks_) ticks_ = key.at_tick;
  if (key.code == KC_RESIZE && key.rows > 0) {
    rows_ = key.rows;
    cols_ = key.cols;
  }
  return key.code;
}

void memory_backend::wait_ticks(int count) {
  if (count > 0) ticks_ += count;
}
