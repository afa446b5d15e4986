// The kit's screen size: taken from the backend at attach and after a
// resize, clamped to 80x24 .. the largest grid, what a resize does to the
// desktop, the cursor, windows and screen copies, and window_reshape.
#include "ui/kit/backend.h"
#include "ui/kit/kit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class kit_size_test : public ::testing::Test {
 protected:
  void TearDown() override { kit_attach(nullptr); }
  static std::string row_text(int row, int first, int last) {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(kit_cell_at(row, c).ch);
    return s;
  }
  memory_backend backend;
};

TEST_F(kit_size_test, AttachTakesTheBackendsSizeWithinTheLimits) {
  struct {
    int rows, cols, want_rows, want_cols;
  } cases[] = {
      {25, 80, 25, 80},   {24, 80, 24, 80},   {43, 132, 43, 132},   {20, 60, 24, 80},
      {500, 1000, KIT_MAX_ROWS, KIT_MAX_COLS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    backend.set_size(c.rows, c.cols);
    kit_attach(&backend);
    EXPECT_EQ(kit_rows(), c.want_rows);
    EXPECT_EQ(kit_cols(), c.want_cols);
    EXPECT_FALSE(kit_take_resize());  // attaching is no resize
    // Windows fit the screen and nothing more.
    EXPECT_NE(window_open(0, 0, c.want_rows - 1, c.want_cols - 1, BORDER_SINGLE, 1, 2), 0);
    EXPECT_EQ(window_open(0, 0, c.want_rows, c.want_cols - 1, BORDER_SINGLE, 1, 2), 0);
    EXPECT_EQ(window_open(0, 0, c.want_rows - 1, c.want_cols, BORDER_SINGLE, 1, 2), 0);
    key_waiting();  // presents
    EXPECT_EQ(backend.shown.rows(), c.want_rows);
    EXPECT_EQ(backend.shown.cols(), c.want_cols);
    EXPECT_EQ(backend.shown[c.want_rows - 1][c.want_cols - 1].ch, 0xD9);  // the corner
  }
  kit_attach(nullptr);
  EXPECT_EQ(kit_rows(), KIT_ROWS);  // no backend: the first design's screen
  EXPECT_EQ(kit_cols(), KIT_COLS);
}

TEST_F(kit_size_test, AResizeIsTakenByWhateverReadsItAndToldOnce) {
  kit_attach(&backend);
  backend.push_resize(43, 132, 1);
  backend.push_key('a', 2);
  EXPECT_EQ(key_get(), KC_RESIZE);
  EXPECT_EQ(kit_rows(), 43);
  EXPECT_EQ(kit_cols(), 132);
  EXPECT_TRUE(kit_take_resize());
  EXPECT_FALSE(kit_take_resize());
  EXPECT_EQ(key_get(), 'a');
  key_waiting();
  EXPECT_EQ(backend.shown.cols(), 132);  // shown at the new size

  // key_wait passes over it (a message box stays up), key_flush takes it:
  // the size is the new one either way.
  backend.push_resize(30, 100, 3);
  backend.push_key('b', 4);
  EXPECT_EQ(key_wait(), 'b');
  EXPECT_EQ(kit_rows(), 30);
  backend.push_resize(24, 80, backend.now());
  key_flush();
  EXPECT_EQ(kit_rows(), 24);
  EXPECT_EQ(kit_cols(), 80);
  EXPECT_TRUE(kit_take_resize());

  // A terminal made smaller than 80x24 keeps the 80x24 screen.
  backend.push_resize(10, 40, backend.now());
  EXPECT_EQ(key_get(), KC_RESIZE);
  EXPECT_EQ(kit_rows(), 24);
  EXPECT_EQ(kit_cols(), 80);
  EXPECT_FALSE(kit_take_resize());  // no change
}

TEST_F(kit_size_test, ShrinkingKeepsTheCursorOnTheScreenAndGrowingShowsBlanks) {
  backend.set_size(43, 132);
  kit_attach(&backend);
  window_open(0, 0, 42, 131, BORDER_NONE, 0, 0x1E);
  window_print_at(42, 120, 0x1E, "far corner");
  window_close();  // the text was a window's: nothing stays on the desktop
  cursor_place(42, 131);
  screen_copy *big = screen_save();
  ASSERT_NE(big, nullptr);
  backend.push_resize(24, 80, 1);
  key_get();
  int row = -1, col = -1;
  cursor_read(&row, &col);
  EXPECT_EQ(row, 23);
  EXPECT_EQ(col, 79);
  EXPECT_EQ(kit_cell_at(42, 120).ch, ' ');  // off the screen
  EXPECT_EQ(kit_cell_at(42, 120).attr, 0);
  // A copy taken on the larger screen: the part that fits comes back.
  screen_restore(big);
  cursor_read(&row, &col);
  EXPECT_EQ(row, 23);
  EXPECT_EQ(col, 79);

  // A window that lay beyond the smaller screen's edge is cut there; once
  // the screen grows again what lay outside is blank, not old cells.
  window_handle wide = window_open(0, 0, 23, 79, BORDER_NONE, 0, 0x1E);
  window_print_at(0, 70, 0x1E, "0123456789");
  ASSERT_NE(wide, 0);
  backend.push_resize(43, 132, 2);
  key_get();
  EXPECT_EQ(row_text(0, 70, 79), "0123456789");
  EXPECT_EQ(kit_cell_at(0, 80).ch, ' ');
  EXPECT_EQ(kit_cell_at(0, 80).attr, 7);
  EXPECT_EQ(kit_cell_at(42, 131).attr, 7);
}

TEST_F(kit_size_test, ReshapeKeepsTheWindowAndItsPlaceInTheStack) {
  kit_attach(&backend);
  window_handle below = window_open(20, 0, 24, 79, BORDER_NONE, 0, 0x57);
  window_print_at(0, 0, 0x57, "below");
  window_handle page = window_open(0, 0, 22, 79, BORDER_SINGLE, 27, 30);
  window_title(" T ", TITLE_LEFT, 27);
  window_print_at(0, 0, 30, "old text");
  window_goto(3, 3);
  window_shadow(7);

  backend.push_resize(43, 132, 1);
  key_get();
  EXPECT_EQ(window_reshape(page, 0, 0, 40, 131), 0);
  EXPECT_EQ(window_active(), page);
  EXPECT_EQ(kit_cell_at(0, 0).ch, 0xDA);
  EXPECT_EQ(kit_cell_at(40, 131).ch, 0xD9);
  EXPECT_EQ(kit_cell_at(40, 0).attr, 27);
  EXPECT_EQ(row_text(0, 1, 5), std::string(5, '\xC4'));  // the title is the caller's to draw
  EXPECT_EQ(row_text(1, 1, 8), std::string(8, ' '));     // and so is the text
  EXPECT_EQ(kit_cell_at(1, 1).attr, 30);
  int row = -1, col = -1;
  cursor_read(&row, &col);
  EXPECT_EQ(row, 1);  // the window's cursor at 0,0
  EXPECT_EQ(col, 1);
  EXPECT_EQ(kit_cell_at(41, 5).attr, 7);  // its shadow moved with it

  // The window below keeps its cells and stays below.
  EXPECT_EQ(window_reshape(below, 41, 0, 42, 131), 0);
  EXPECT_EQ(window_active(), page);
  EXPECT_EQ(row_text(41, 0, 4), "     ");
  EXPECT_EQ(kit_cell_at(42, 131).attr, 0x57);

  // Refused: an unknown handle, a rectangle off the screen, too small for
  // a border. Nothing changes.
  EXPECT_EQ(window_reshape(99, 0, 0, 10, 10), -1);
  EXPECT_EQ(window_reshape(page, 0, 0, 43, 131), -1);
  EXPECT_EQ(window_reshape(page, 0, 0, 1, 131), -1);
  kit_fail_allocation_after(0);
  EXPECT_EQ(window_reshape(page, 0, 0, 30, 100), -1);
  EXPECT_EQ(kit_cell_at(40, 131).ch, 0xD9);
  EXPECT_EQ(window_close(), 0);
  EXPECT_EQ(window_active(), below);
}

}  // namespace
