// The in-memory backend: a key script ordered by arrival tick, a counter
// for a clock, and a copy of the last grid shown.
#include "browser/kit/backend.h"

#include <cstring>
#include <stdexcept>

void memory_backend::push_key(uint16_t code, long at_tick) {
  auto place = keys_.end();
  while (place != keys_.begin() && (place - 1)->at_tick > at_tick) --place;
  keys_.insert(place, scripted_key{code, at_tick});
}

void memory_backend::present(const kit_cell (&cells)[KIT_ROWS][KIT_COLS], int row, int col,
                             bool visible) {
  std::memcpy(shown, cells, sizeof shown);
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
  return key.code;
}

void memory_backend::wait_ticks(int count) {
  if (count > 0) ticks_ += count;
}
