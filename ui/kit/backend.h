// The backend under the window kit: it shows the kit's cell grid, supplies
// keys and waits clock ticks. Two exist: the terminal backend
// (curses_backend.h, the only code that includes curses) and the in-memory
// backend below, which tests drive with scripted keys and a fake clock.
//
// State kept here: none beyond each backend object; memory_backend keeps
// its key script, its clock and a copy of the last grid it was shown.
#pragma once

#include "ui/kit/kit.h"

#include <cstdint>
#include <deque>

class kit_backend {
 public:
  virtual ~kit_backend() = default;
  // Shows the grid (as large as the screen) and the cursor (called after
  // drawing, before waiting).
  virtual void present(const kit_grid &cells, int cursor_row, int cursor_col,
                       bool cursor_visible) = 0;
  // The size of the screen it shows now: asked when the backend is attached
  // and after it has given KC_RESIZE.
  virtual void size(int *rows, int *cols) {
    *rows = KIT_ROWS;
    *cols = KIT_COLS;
  }
  // The terminal shows UTF-8 (its locale's character set is UTF-8).
  virtual bool utf8() { return false; }
  virtual bool key_waiting() = 0;
  virtual uint16_t key_read() = 0;      // waits for a key
  virtual void wait_ticks(int count) = 0;
  // Gives the terminal back (kit_end); later presents show nothing.
  virtual void end() {}
  // Lends the terminal to another program (kit_suspend) with the user's
  // modes and screen, and takes it back (kit_resume), drawing every cell
  // of the next grid presented; size() is then the terminal's size.
  virtual void suspend() {}
  virtual void resume() {}
};

// Installs BACKEND under the kit (nullptr: none) and resets the kit's state:
// no windows, a blank screen in attribute 7, cursor 0,0 visible with its
// normal shape, no form, no allocation failure planned. The kit does not own
// the backend. Windows still open are dropped.
void kit_attach(kit_backend *backend);

// For tests: after COUNT more successful allocations of window cells or
// screen copies, the next one fails as if memory were short (and the plan
// ends). A negative COUNT plans no failure.
void kit_fail_allocation_after(int count);

// In-memory backend: every key is scripted, the clock is a counter, the
// screen is ROWS x COLS (the first design's 80x25 unless given).
class memory_backend : public kit_backend {
 public:
  struct scripted_key {
    uint16_t code;
    long at_tick;  // the key arrives when the clock reaches this tick
    int rows, cols;  // for KC_RESIZE: the size from then on
  };
  explicit memory_backend(int rows = KIT_ROWS, int cols = KIT_COLS)
      : shown(rows, cols), rows_(rows), cols_(cols) {}
  // Queues CODE to arrive at tick AT_TICK (default: already there). Keys are
  // kept in order of arrival; keys of the same tick in the order pushed.
  void push_key(uint16_t code, long at_tick = 0);
  // The size from now on, for a test that attaches the backend after (a
  // change while attached is push_resize).
  void set_size(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
  }
  // Queues a resize to ROWS x COLS at tick AT_TICK: read as KC_RESIZE, after
  // which size() gives the new size.
  void push_resize(int rows, int cols, long at_tick = 0);
  // Keys pushed and not yet read (arrived or not).
  int keys_left() const { return static_cast<int>(keys_.size()); }
  long now() const { return ticks_; }
  int presents() const { return presents_; }
  int ends() const { return ends_; }

  void present(const kit_grid &cells, int cursor_row, int cursor_col,
               bool cursor_visible) override;
  void size(int *rows, int *cols) override {
    *rows = rows_;
    *cols = cols_;
  }
  // Whether it stands for a terminal in a UTF-8 locale (off unless set).
  bool utf8_locale = false;
  bool utf8() override { return utf8_locale; }
  // A key has arrived (its tick is at most now()).
  bool key_waiting() override;
  // The next key; when it has not arrived yet the clock moves on to its
  // tick. With no key left the test is wrong: reading one throws
  // std::runtime_error("key queue empty") rather than hanging.
  uint16_t key_read() override;
  // Moves the clock COUNT ticks on (a negative COUNT counts as 0).
  void wait_ticks(int count) override;
  void end() override { ++ends_; }
  void suspend() override { ++suspends_; }
  void resume() override { ++resumes_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }

  // What the last present showed: the grid (as large as the screen was)
  // and the cursor.
  kit_grid shown;
  bool cursor_visible = true;
  int cursor_row = 0, cursor_col = 0;

 private:
  void push(scripted_key key);
  std::deque<scripted_key> keys_;
  int rows_, cols_;
  long ticks_ = 0;
  int presents_ = 0;
  int ends_ = 0;
  int suspends_ = 0, resumes_ = 0;
};
