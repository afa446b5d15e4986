// Keys, the clock, the cursor and whole-screen copies on the memory backend,
// and the kit without a backend.
#include "tests/kit/kit_fixture.h"

#include <stdexcept>

namespace {

using screen_test = kit_fixture;

// The number given with a key is the tick it becomes due, so arrival follows the ticks and not the
// order of the pushes. A read with nothing due moves the clock to the next key.
TEST_F(screen_test, KeysArriveAtTheirTicks) {
  backend.push_key(0x1F73, 3);
  backend.push_key(KC_ESC, 1);
  backend.push_key(KC_ENTER, 1);  // same tick: in the order pushed
  EXPECT_FALSE(key_waiting());
  delay_ticks(1);
  EXPECT_EQ(backend.now(), 1);
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(key_get(), KC_ESC);
  EXPECT_EQ(key_get(), KC_ENTER);
  EXPECT_FALSE(key_waiting());
  EXPECT_EQ(key_get(), 0x1F73);  // waiting for it moves the clock on
  EXPECT_EQ(backend.now(), 3);
  // With the queue empty a wait could never end, so the backend throws, and a test that forgets to
  // push a key fails here and does not hang.
  EXPECT_THROW(key_get(), std::runtime_error);
}

TEST_F(screen_test, FlushDropsOnlyWhatHasArrived) {
  backend.push_key('a');
  backend.push_key('b');
  backend.push_key('c', 5);
  // 'a' and 'b' were pushed without a tick and are due at once, so the flush takes both. 'c'
  // stays, and the clock does not move to reach it.
  key_flush();
  EXPECT_EQ(backend.keys_left(), 1);
  EXPECT_EQ(backend.now(), 0);
  backend.push_key('d');
  EXPECT_EQ(key_wait(), 'c');  // 'd' was flushed; key_wait then waits for 'c'
  EXPECT_EQ(backend.now(), 5);
}

TEST_F(screen_test, DelayCountsTicksAndNegativeCountsNothing) {
  delay_ticks(5);
  delay_ticks(0);
  delay_ticks(-3);
  // Were -3 subtracted, the clock would read 2.
  EXPECT_EQ(backend.now(), 5);
}

TEST_F(screen_test, TheScreenIsShownBeforeEveryWaitWhenItChanged) {
  window_open(0, 0, 2, 2, BORDER_SINGLE, 0x1B, 0x1E);
  // Taken after the window opens, so the checks below count from here whatever was shown earlier.
  int before = backend.presents();
  delay_ticks(1);
  EXPECT_EQ(backend.presents(), before + 1);
  EXPECT_EQ(backend.shown[0][0].ch, 0xDA);
  EXPECT_EQ(backend.shown[0][0].attr, 0x1B);
  key_waiting();  // nothing changed: not shown again
  EXPECT_EQ(backend.presents(), before + 1);
  // Hiding the cursor alters no cell, yet it counts as a change: the wait in key_get shows the
  // screen once more.
  cursor_hide();
  backend.push_key('x');
  key_get();
  EXPECT_EQ(backend.presents(), before + 2);
  EXPECT_FALSE(backend.cursor_visible);
}

TEST_F(screen_test, CursorPlaceReadHideShow) {
  cursor_place(24, 79);
  int row = -1, col = -1;
  cursor_read(&row, &col);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(col, 79);
  // Both places are one step outside rows 0-24 and columns 0-79. The whole call is dropped and not
  // clamped, so 24,79 stands.
  cursor_place(25, 0);  // off the screen: ignored
  cursor_place(0, -1);
  cursor_read(&row, &col);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(col, 79);
  EXPECT_TRUE(kit_cursor_visible());
  cursor_hide();
  EXPECT_FALSE(kit_cursor_visible());
  // cursor_normal does not undo cursor_hide; it takes cursor_show to do that.
  cursor_normal();
  EXPECT_FALSE(kit_cursor_visible());
  cursor_show();
  EXPECT_TRUE(kit_cursor_visible());
  // The backend learns the cursor's place when the screen is shown, so a wait has to come before
  // its fields are read.
  delay_ticks(1);
  EXPECT_EQ(backend.cursor_row, 24);
  EXPECT_EQ(backend.cursor_col, 79);
}

TEST_F(screen_test, ClosingTheLastWindowPutsTheCursorBack) {
  cursor_place(7, 9);
  window_handle a = window_open(0, 0, 4, 9, BORDER_SINGLE, 1, 2);
  // Places count from the first inside cell. The border puts that at screen 1,1, so 2,3 is screen
  // 3,4, which the close further down must bring back.
  window_goto(2, 3);
  window_open(10, 10, 14, 19, BORDER_SINGLE, 1, 2);
  int row, col;
  cursor_read(&row, &col);
  EXPECT_EQ(row, 11);
  EXPECT_EQ(col, 11);
  window_close();
  EXPECT_EQ(window_active(), a);
  cursor_read(&row, &col);
  EXPECT_EQ(row, 3);  // the cursor of the window below
  EXPECT_EQ(col, 4);
  EXPECT_EQ(window_goto(2, 0), 0);
  // The inside is 3 rows of 8 columns, so row 2 is the last row and column 8 is one too far.
  EXPECT_EQ(window_goto(0, 8), -1);
  window_close();
  cursor_read(&row, &col);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 9);
}

TEST_F(screen_test, SaveAndRestoreTheWholeScreen) {
  fill_pattern();
  cursor_place(12, 40);
  cursor_hide();
  screen_copy *copy = screen_save();
  ASSERT_NE(copy, nullptr);
  screen_image saved = image();
  window_close();  // the pattern goes; the screen is blank again
  cursor_show();
  cursor_place(0, 0);
  EXPECT_TRUE(row_attr(12, 0, 79, 7));

  // The copy holds the cursor's place and its hidden state as well as the cells, so the changes
  // made since the save are all undone.
  screen_restore(copy);
  EXPECT_EQ(difference(saved, image()), "");
  int row, col;
  cursor_read(&row, &col);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(col, 40);
  EXPECT_FALSE(kit_cursor_visible());

  // Windows opened over the restored screen give it back when they close.
  window_open(5, 5, 15, 50, BORDER_DOUBLE, 0x35, 0x31);
  window_shadow(7);
  window_close();
  EXPECT_EQ(difference(saved, image()), "");
  screen_restore(nullptr);  // ignored
  EXPECT_EQ(difference(saved, image()), "");
}

TEST_F(screen_test, SaveFailsWhenMemoryIsShort) {
  // With 0 the very next allocation fails, and just that one, so the second save succeeds.
  kit_fail_allocation_after(0);
  EXPECT_EQ(screen_save(), nullptr);
  screen_copy *copy = screen_save();
  EXPECT_NE(copy, nullptr);
  screen_restore(copy);
}

TEST_F(screen_test, AttachResetsTheKit) {
  window_open(0, 0, 5, 5, BORDER_SINGLE, 1, 2);
  cursor_hide();
  cursor_place(3, 3);
  // Attaching the same backend again still starts afresh: no windows, a visible cursor and blanks
  // in attribute 7.
  kit_attach(&backend);
  EXPECT_EQ(window_active(), 0);
  EXPECT_TRUE(kit_cursor_visible());
  EXPECT_TRUE(row_attr(0, 0, 79, 7));
  EXPECT_EQ(row_text(0, 0, 5), "      ");
  EXPECT_EQ(window_open(0, 0, 0, 0, BORDER_NONE, 1, 2), 1);  // handles start again
}

TEST_F(screen_test, KitEndReachesTheBackendAndDrawingGoesOn) {
  kit_end();
  kit_end();
  EXPECT_EQ(backend.ends(), 2);
  EXPECT_NE(window_open(0, 0, 0, 3, BORDER_NONE, 0, 0x1E), 0);
  window_print_at(0, 0, 0x1E, "ok");
  EXPECT_EQ(row_text(0, 0, 1), "ok");
}

TEST(kit_without_backend, KeysEndAndNothingWaits) {
  kit_attach(nullptr);
  EXPECT_FALSE(key_waiting());
  key_flush();
  // Without a backend no key can come, so both waits answer Esc at once, and a loop that ends on
  // Esc does not hang.
  EXPECT_EQ(key_get(), KC_ESC);
  EXPECT_EQ(key_wait(), KC_ESC);
  delay_ticks(3);
  kit_end();
  EXPECT_NE(window_open(0, 0, 2, 2, BORDER_SINGLE, 1, 2), 0);
  EXPECT_EQ(kit_cell_at(0, 0).ch, 0xDA);
  // Row 25 and column 80 are just off the screen. Such reads give a blank cell with attribute 0.
  EXPECT_EQ(kit_cell_at(25, 0).ch, ' ');
  EXPECT_EQ(kit_cell_at(0, 80).attr, 0);
  // Drops the window opened above, as the kit's state outlives the test.
  kit_attach(nullptr);
}

}  // namespace
