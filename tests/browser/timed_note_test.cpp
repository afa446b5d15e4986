// Timed notes on the memory backend: the note while it is up, the row after
// it, the keys around it, centring and the length limit.
#include "browser/timed_note.h"

#include "ui/kit/backend.h"
#include "ui/kit/kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records the screen when the clock is waited on, that is while a note is up.
class note_backend : public memory_backend {
 public:
  // The copy is taken before the base class lets the ticks pass, since the row is put back by the
  // time timed_note returns. A later wait overwrites the copy, while waits keeps a count for each
  // call.
  void wait_ticks(int count) override {
    for (int r = 0; r < KIT_ROWS; ++r) std::memcpy(during[r], shown[r], sizeof during[r]);
    cursor_during_visible = cursor_visible;
    waits.push_back(count);
    memory_backend::wait_ticks(count);
  }
  kit_cell during[KIT_ROWS][KIT_COLS] = {};
  bool cursor_during_visible = false;
  std::vector<int> waits;
};

class timed_note_test : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_attach(&backend);
    // The browser's bottom rows: the legend window in 87 with a line status.
    window_open(23, 0, 24, 79, BORDER_NONE, 0, 87);
    // Row 1 of a window that starts at screen row 23 is row 24, the note's own row. The status
    // fills columns 68-78, to the right of the note's 20-63, so it must stay readable during the
    // note.
    window_print_at(1, 68, 87, "Line: 1    ");
    window_open(0, 0, 22, 79, BORDER_SINGLE, 27, 30);
    window_goto(0, 1);
  }
  // Detaching here, while the backend member still exists, keeps the kit from holding a pointer to
  // a destroyed object.
  void TearDown() override { kit_attach(nullptr); }
  // Both columns are inclusive and the text comes from the copy made during the wait; row_now
  // reads the live screen instead.
  std::string during_text(int first, int last) const {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(backend.during[timed_note_row()][c].ch);
    return s;
  }
  std::string row_now() const {
    std::string s;
    for (int c = 0; c < KIT_COLS; ++c) s += static_cast<char>(kit_cell_at(timed_note_row(), c).ch);
    return s;
  }
  note_backend backend;
};

TEST_F(timed_note_test, EndOfFileForFiveTicksThenTheRowAsBefore) {
  kit_cell before[KIT_COLS];
  for (int c = 0; c < KIT_COLS; ++c) before[c] = kit_cell_at(timed_note_row(), c);
  backend.push_key(KC_DOWN);     // typed before the note: thrown away
  backend.push_key(KC_UP, 2);    // typed while it is up: kept
  backend.push_key(KC_PGDN, 9);  // later still

  timed_note("End of File");

  EXPECT_EQ(backend.waits, std::vector<int>{TIMED_NOTE_TICKS});
  EXPECT_EQ(backend.now(), 5);
  EXPECT_EQ(during_text(35, 45), "End of File");
  EXPECT_EQ(during_text(20, 34), std::string(15, ' '));
  EXPECT_EQ(during_text(46, 63), std::string(18, ' '));
  for (int c = 0; c < KIT_COLS; ++c) {
    SCOPED_TRACE(c);
    uint8_t attr = backend.during[timed_note_row()][c].attr;
    // Three zones: the text in 35-45, the rest of the note window in 20-63, and the cells outside
    // it, which must match the row saved before the call.
    if (c >= 35 && c <= 45) {
      EXPECT_EQ(attr, 91);
    } else if (c >= 20 && c <= 63) {
      EXPECT_EQ(attr, 23);
    } else {
      EXPECT_EQ(attr, before[c].attr);
      EXPECT_EQ(backend.during[timed_note_row()][c].ch, before[c].ch);
    }
  }
  for (int c = 0; c < KIT_COLS; ++c) {
    EXPECT_EQ(kit_cell_at(timed_note_row(), c).ch, before[c].ch);
    EXPECT_EQ(kit_cell_at(timed_note_row(), c).attr, before[c].attr);
  }
  EXPECT_EQ(row_now().substr(68, 11), "Line: 1    ");
  EXPECT_TRUE(key_waiting());
  // The clock stands at 5 here, so the key due at tick 2 came during the note and the one due at 9
  // comes after it.
  EXPECT_EQ(key_get(), KC_UP);
  EXPECT_EQ(key_get(), KC_PGDN);
}

TEST_F(timed_note_test, TextIsTrimmedAndCentredInFortyColumns) {
  struct note_case {
    const char *text;
    int first_column;  // screen column of the first character shown
    const char *shown;
  };
  // The first column is 20 + (41 - length) / 2 in whole numbers, so an odd gap puts the spare
  // blank on the left: length 11 gives 35, length 2 gives 39, length 40 gives 20.
  const note_case cases[] = {
      {"Top of File", 35, "Top of File"},
      {"a", 40, "a"},
      {"ab", 39, "ab"},
      {"   ab  ", 39, "ab"},
      {"1234567890123456789012345678901234567890", 20, "1234567890123456789012345678901234567890"},
  };
  for (const note_case &t : cases) {
    SCOPED_TRACE(t.text);
    timed_note(t.text);
    std::string shown = t.shown;
    int last = t.first_column + static_cast<int>(shown.size()) - 1;
    EXPECT_EQ(during_text(t.first_column, last), shown);
    EXPECT_EQ(backend.during[timed_note_row()][t.first_column].attr, 91);
    EXPECT_EQ(backend.during[timed_note_row()][last].attr, 91);
    // The 40-character text starts at the window's left edge and has no blank cell before it. It
    // ends at 59, so column 60 still belongs to the window.
    if (t.first_column > 20) {
      EXPECT_EQ(backend.during[timed_note_row()][t.first_column - 1].attr, 23);
    }
    EXPECT_EQ(backend.during[timed_note_row()][last + 1].attr, 23);
  }
}

// The text has 41 characters, one over the limit. The refusal must come before any drawing,
// waiting or discarding of keys.
TEST_F(timed_note_test, TooLongATextIsNotShownAndKeysStay) {
  backend.push_key(KC_DOWN);
  int presents = backend.presents();
  timed_note("12345678901234567890123456789012345678901");
  EXPECT_TRUE(backend.waits.empty());
  EXPECT_EQ(backend.now(), 0);
  EXPECT_EQ(backend.presents(), presents);
  EXPECT_EQ(backend.keys_left(), 1);
}

// Blanks trim to nothing, yet the full wait still runs. Column 40, where a single letter would
// stand, keeps the window's attribute 23 instead of the text's 91.
TEST_F(timed_note_test, AnEmptyOrBlankNoteShowsTheBareWindow) {
  timed_note("   ");
  EXPECT_EQ(backend.waits, std::vector<int>{TIMED_NOTE_TICKS});
  EXPECT_EQ(during_text(20, 63), std::string(44, ' '));
  EXPECT_EQ(backend.during[timed_note_row()][40].attr, 23);
}

TEST_F(timed_note_test, TheCursorIsLeftAsItWas) {
  cursor_hide();
  cursor_place(5, 7);
  timed_note("End of File");
  int row, col;
  cursor_read(&row, &col);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 7);
  EXPECT_FALSE(kit_cursor_visible());
  EXPECT_FALSE(backend.cursor_during_visible);
}

}  // namespace
