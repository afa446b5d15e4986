// Unicode characters in the kit's cells: one cell or two (the right half a
// cell of its own), refused out of range or outside the window, a wide one
// at the right edge written as blanks, recolouring that keeps the
// character, and a window over one half, which the screen beneath gets back
// whole when it closes.
#include "kit_fixture.h"

namespace {

class kit_wide_test : public kit_fixture {};

TEST_F(kit_wide_test, OneAndTwoCellCharacters) {
  ASSERT_NE(window_open(2, 10, 6, 30, BORDER_SINGLE, 0x1B, 0x1E), 0);  // inside: columns 11-29
  EXPECT_EQ(window_put_wide(0, 0, 0x1E, 0xE9, false), 0);             // é
  EXPECT_EQ(window_put_wide(0, 1, 0x71, 0x65E5, true), 0);            // 日, two cells
  EXPECT_EQ(window_put_wide(0, 3, 0x1E, 0x1F600, true), 0);           // past U+FFFF
  kit_cell e = kit_cell_at(3, 11), left = kit_cell_at(3, 12), right = kit_cell_at(3, 13);
  EXPECT_EQ(kit_cell_code(e), 0xE9u);
  EXPECT_FALSE(kit_cell_double(e));
  EXPECT_EQ(kit_cell_code(left), 0x65E5u);
  EXPECT_TRUE(kit_cell_double(left));
  EXPECT_TRUE(kit_cell_right_half(right));
  EXPECT_EQ(kit_cell_code(right), 0u);
  EXPECT_EQ(right.attr, 0x71);
  EXPECT_EQ(kit_cell_code(kit_cell_at(3, 14)), 0x1F600u);
  // Refused: below 0x80, past U+10FFFF, outside the window.
  EXPECT_EQ(window_put_wide(1, 0, 0x1E, 'A', false), -1);
  EXPECT_EQ(window_put_wide(1, 0, 0x1E, 0x110000, false), -1);
  EXPECT_EQ(window_put_wide(1, 19, 0x1E, 0xE9, false), -1);
  EXPECT_EQ(kit_cell_at(4, 11).wide, 0);
  // A wide character in the last column: a blank.
  EXPECT_EQ(window_put_wide(1, 18, 0x1E, 0x65E5, true), 0);
  EXPECT_EQ(kit_cell_at(4, 29).wide, 0);
  EXPECT_EQ(kit_cell_at(4, 29).ch, ' ');
  // Recolouring keeps the character; a byte written over it ends it.
  EXPECT_EQ(window_recolour(0, 1, 0x1E), 0);
  EXPECT_EQ(kit_cell_code(kit_cell_at(3, 12)), 0x65E5u);
  EXPECT_EQ(kit_cell_at(3, 12).attr, 0x1E);
  EXPECT_EQ(window_recolour(9, 0, 0x1E), -1);
  EXPECT_EQ(window_put_char(0, 0, 0x1E, 'x'), 0);
  EXPECT_EQ(kit_cell_at(3, 11).wide, 0);
  EXPECT_EQ(kit_cell_at(3, 11).ch, 'x');
}

TEST_F(kit_wide_test, AWindowOverHalfACharacterGivesItBackWhole) {
  ASSERT_NE(window_open(0, 0, 24, 79, BORDER_NONE, 0, 0x1E), 0);
  ASSERT_EQ(window_put_wide(5, 10, 0x1E, 0x65E5, true), 0);
  ASSERT_NE(window_open(4, 11, 8, 20, BORDER_DOUBLE, 0x35, 0x31), 0);  // over the right half
  EXPECT_TRUE(kit_cell_double(kit_cell_at(5, 10)));
  EXPECT_FALSE(kit_cell_right_half(kit_cell_at(5, 11)));  // the box's border
  window_close();
  EXPECT_TRUE(kit_cell_double(kit_cell_at(5, 10)));
  EXPECT_TRUE(kit_cell_right_half(kit_cell_at(5, 11)));
}

}  // namespace
