// The backend under the window kit: it shows the kit's cell grid, supplies
// keys and waits clock ticks. Two exist: the terminal backend
// (curses_backend.h, the only code that includes curses) and the in-memory
// backend below, which tests drive with scripted keys and a fake clock.
#pragma once

#include "browser/kit/kit.h"

#include <cstdint>
#include <deque>

class kit_backend {
 public:
  virtual ~kit_backend() = default;
  // Shows the grid and the cursor (called after drawing, before waiting).
  virtual void present(const kit_cell (&cells)[KIT_ROWS][KIT_COLS], int cursor_row,
                       int cursor_col, bool cursor_visible) = 0;
  virtual bool key_waiting() = 0;
  virtual uint16_t key_read() = 0;      // waits for a key
  virtual void wait_ticks(int count) = 0;
};

// Installs BACKEND under the kit (nullptr: none) and resets the kit's state:
// no windows, a blank screen in attribute 7, cursor 0,0 visible. The kit does
// not own the backend.
void kit_attach(kit_backend *backend);

// In-memory backend: every key is scripted, the clock is a counter.
class memory_backend : public kit_backend {
 public:
  struct scripted_key {
    uint16_t code;
    long at_tick;  // the key arrives when the clock reaches this tick
  };
  // Queues CODE to arrive at tick AT_TICK (default: already there).
  void push_key(uint16_t code, long at_tick = 0);
  long now() const { return ticks_; }
  int presents() const { return presents_; }

  void present(const kit_cell (&cells)[KIT_ROWS][KIT_COLS], int cursor_row, int cursor_col,
               bool cursor_visible) override;
  bool key_waiting() override;
  // With no key left the test is wrong: reading one throws
  // std::runtime_error("key queue empty") rather than hanging.
  uint16_t key_read() override;
  void wait_ticks(int count) override;

  bool cursor_visible = true;
  int cursor_row = 0, cursor_col = 0;

 private:
  std::deque<scripted_key> keys_;
  long ticks_ = 0;
  int presents_ = 0;
};
