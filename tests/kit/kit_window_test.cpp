// Windows on the memory backend: borders, shadows, the stack and what comes
// back when a window goes, printing, titles and scrolling.
#include "tests/kit/kit_fixture.h"

#include <string>

namespace {

using window_test = kit_fixture;

struct border_case {
  int border;
  // Each is the character expected in the cells: a corner once, the horizontal along top and
  // bottom, the vertical down both sides.
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

TEST_F(window_test, BordersOfEachTypeAndABlankInside) {
  const border_case cases[] = {
      {BORDER_SINGLE, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
      {BORDER_DOUBLE, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
  };
  for (const border_case &t : cases) {
    SCOPED_TRACE(t.border);
    // Drops the window of the case before, so each border is drawn on a blank screen.
    kit_attach(&backend);
    ASSERT_NE(window_open(2, 10, 6, 20, t.border, 0x1B, 0x1E), 0);
    EXPECT_EQ(kit_cell_at(2, 10).ch, t.top_left);
    EXPECT_EQ(kit_cell_at(2, 20).ch, t.top_right);
    EXPECT_EQ(kit_cell_at(6, 10).ch, t.bottom_left);
    EXPECT_EQ(kit_cell_at(6, 20).ch, t.bottom_right);
    // The corners take columns 10 and 20, which leaves 11-19 for the line. In the same way the
    // sides run over rows 3-5, between the top and bottom borders.
    for (int c = 11; c <= 19; ++c) {
      EXPECT_EQ(kit_cell_at(2, c).ch, t.horizontal);
      EXPECT_EQ(kit_cell_at(6, c).ch, t.horizontal);
    }
    for (int r = 3; r <= 5; ++r) {
      EXPECT_EQ(kit_cell_at(r, 10).ch, t.vertical);
      EXPECT_EQ(kit_cell_at(r, 20).ch, t.vertical);
      EXPECT_EQ(row_text(r, 11, 19), std::string(9, ' '));
      EXPECT_TRUE(row_attr(r, 11, 19, 0x1E));
      EXPECT_TRUE(row_attr(r, 10, 10, 0x1B));
    }
    EXPECT_TRUE(row_attr(2, 10, 20, 0x1B));
    EXPECT_TRUE(row_attr(6, 10, 20, 0x1B));
    EXPECT_TRUE(row_attr(7, 10, 20, 7));  // nothing drawn outside
    // A new window puts the cursor on its first inside cell, one row and one column in from the
    // corner at 2,10.
    int row, col;
    cursor_read(&row, &col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 11);
  }
}

TEST_F(window_test, NoBorderWindowIsAllInside) {
  ASSERT_NE(window_open(24, 20, 24, 63, BORDER_NONE, 0, 23), 0);
  EXPECT_TRUE(row_attr(24, 20, 63, 23));
  EXPECT_TRUE(row_attr(24, 19, 19, 7));
  EXPECT_TRUE(row_attr(24, 64, 64, 7));
  // Without a border the inside starts at the window's own corner, so 0,0 is screen 24,20 and row
  // 1 is already outside this one-row window.
  EXPECT_EQ(window_print_at(0, 0, 91, "x"), 0);
  EXPECT_EQ(kit_cell_at(24, 20).ch, 'x');
  EXPECT_EQ(window_print_at(1, 0, 91, "x"), -1);
  // Titles and border texts are written into the border, so a window without one refuses them.
  EXPECT_EQ(window_title("t", TITLE_LEFT, 1), -1);
  EXPECT_EQ(window_border_text("t", 1, 2, 1), -1);
}

TEST_F(window_test, RefusedGeometriesDrawNothing) {
  struct refused {
    int top, left, bottom, right, border;
  };
  // The first four cases leave the screen by one row or column, the next two have their edges
  // crossed, and the two after that are too thin to hold anything between the borders. The last
  // one has a good rectangle, so it is the border type 2 that is refused.
  const refused cases[] = {
      {-1, 0, 5, 5, BORDER_SINGLE}, {0, -1, 5, 5, BORDER_SINGLE}, {0, 0, 25, 5, BORDER_SINGLE},
      {0, 0, 5, 80, BORDER_SINGLE}, {5, 0, 4, 5, BORDER_NONE},    {0, 5, 5, 4, BORDER_NONE},
      {0, 0, 1, 5, BORDER_DOUBLE},  {0, 0, 5, 1, BORDER_DOUBLE},  {0, 0, 5, 5, 2},
  };
  screen_image before = image();
  for (const refused &t : cases) {
    EXPECT_EQ(window_open(t.top, t.left, t.bottom, t.right, t.border, 1, 2), 0)
        << t.top << "," << t.left << "," << t.bottom << "," << t.right << " " << t.border;
  }
  EXPECT_EQ(difference(before, image()), "");
  EXPECT_EQ(window_active(), 0);
  EXPECT_NE(window_open(0, 0, 2, 2, BORDER_SINGLE, 1, 2), 0);  // the smallest with a border
  EXPECT_NE(window_open(0, 0, 0, 0, BORDER_NONE, 1, 2), 0);    // and without
}

TEST_F(window_test, FullStackAndFailedAllocationRefuseAWindow) {
  // Handles count up from 1, which leaves 0 free to mean that no window was opened.
  for (int i = 0; i < KIT_MAX_WINDOWS; ++i) ASSERT_EQ(window_open(0, 0, 0, 0, BORDER_NONE, 1, 2), i + 1);
  EXPECT_EQ(window_open(0, 0, 0, 0, BORDER_NONE, 1, 2), 0);
  kit_attach(&backend);
  // One allocation goes through and the next fails: the first window opens, the second is refused
  // before it draws anything, so 5,5 keeps attribute 7.
  kit_fail_allocation_after(1);
  EXPECT_NE(window_open(0, 0, 0, 0, BORDER_NONE, 1, 2), 0);
  EXPECT_EQ(window_open(5, 5, 9, 9, BORDER_SINGLE, 1, 2), 0);
  EXPECT_EQ(kit_cell_at(5, 5).attr, 7);
  EXPECT_NE(window_open(5, 5, 9, 9, BORDER_SINGLE, 1, 2), 0);  // one failure only
}

TEST_F(window_test, ShadowRecoloursRightColumnsAndRowBelowKeepingCharacters) {
  fill_pattern();
  screen_image beneath = image();
  ASSERT_NE(window_open(9, 32, 13, 51, BORDER_DOUBLE, 53, 49), 0);
  ASSERT_EQ(window_shadow(7), 0);
  for (int r = 0; r < KIT_ROWS; ++r) {
    for (int c = 0; c < KIT_COLS; ++c) {
      bool in_window = r >= 9 && r <= 13 && c >= 32 && c <= 51;
      // The shadow is the window's rectangle moved down one row and right two columns. For rows
      // 9-13 and columns 32-51 that shows as columns 52-53 on rows 10-14, and as row 14 from
      // column 34 to 53.
      bool right = r >= 10 && r <= 14 && (c == 52 || c == 53);
      bool below = r == 14 && c >= 34 && c <= 53;
      // The window's own cells no longer hold the pattern, so they are left out of the comparison.
      if (in_window) continue;
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      EXPECT_EQ(kit_cell_at(r, c).ch, beneath.cells[r][c].ch);
      EXPECT_EQ(kit_cell_at(r, c).attr, right || below ? 7 : beneath.cells[r][c].attr);
    }
  }
  // The shadow lies outside the window's rectangle, so closing has to give back the recoloured
  // cells too.
  window_close();
  EXPECT_EQ(difference(beneath, image()), "");
}

TEST_F(window_test, ShadowOffTheScreenIsCut) {
  ASSERT_NE(window_open(20, 70, 24, 79, BORDER_SINGLE, 1, 2), 0);
  // This window ends in the screen's last corner, so its shadow would fall on row 25 and columns
  // 80-81. Nothing of it is left to draw, and the call still succeeds.
  EXPECT_EQ(window_shadow(0x70), 0);
  EXPECT_TRUE(row_attr(19, 70, 79, 7));
  EXPECT_TRUE(row_attr(20, 0, 69, 7));
}

TEST_F(window_test, ClosingEachWindowBringsBackWhatItCovered) {
  fill_pattern();
  screen_image s0 = image();
  window_open(3, 3, 12, 40, BORDER_SINGLE, 0x1B, 0x1E);
  window_shadow(7);
  window_print_at(0, 0, 0x4F, "first window");
  // Each image is taken with the window's shadow and text in place, just before the next one opens
  // over them. The closes then run backwards through s2, s1 and s0.
  screen_image s1 = image();
  window_open(8, 20, 20, 60, BORDER_DOUBLE, 0x35, 0x31);
  window_shadow(8);
  window_printf("second\nwindow");
  screen_image s2 = image();
  // Row 10 crosses both windows below and reaches past their sides, so what it covers is a mix of
  // both and the pattern.
  window_open(10, 10, 10, 70, BORDER_NONE, 0, 0x70);
  window_close();
  EXPECT_EQ(difference(s2, image()), "");
  window_close();
  EXPECT_EQ(difference(s1, image()), "");
  window_close();
  EXPECT_EQ(difference(s0, image()), "");
}

TEST_F(window_test, ActivateBringsACoveredWindowToTheFront) {
  // The bottom of the stack. The legend opened next covers the whole of row 24, so the status line
  // is hidden until it is activated.
  window_handle status = window_open(24, 0, 24, 65, BORDER_NONE, 0, 215);
  window_handle legend = window_open(23, 0, 24, 79, BORDER_NONE, 0, 87);
  window_handle view = window_open(0, 0, 22, 79, BORDER_SINGLE, 27, 30);
  EXPECT_EQ(window_active(), view);
  EXPECT_TRUE(row_attr(24, 0, 79, 87));

  ASSERT_EQ(window_activate(status), 0);
  EXPECT_EQ(window_active(), status);
  // The attribute reported is that of the window in front, so it changes with the activation.
  EXPECT_EQ(window_text_attr(), 215);
  window_print_at(0, 1, 215, "Searching");
  EXPECT_EQ(row_text(24, 1, 9), "Searching");
  EXPECT_TRUE(row_attr(24, 0, 65, 215));
  // The status window stops at column 65; to the right of it the legend still shows.
  EXPECT_TRUE(row_attr(24, 66, 79, 87));

  window_activate(legend);
  EXPECT_TRUE(row_attr(24, 0, 79, 87));
  EXPECT_EQ(row_text(24, 1, 9), std::string(9, ' '));
  window_activate(status);  // the status text was kept while covered
  EXPECT_EQ(row_text(24, 1, 9), "Searching");
  EXPECT_EQ(window_activate(99), -1);

  // The order of the stack has changed since the windows were opened, yet closing from the front
  // must still leave a blank screen. The fourth close finds no window and returns -1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(window_close(), 0);
  EXPECT_EQ(window_close(), -1);
  EXPECT_TRUE(row_attr(24, 0, 79, 7));
  EXPECT_EQ(window_active(), 0);
}

TEST_F(window_test, PrintingIsCutAtTheRightEdge) {
  window_open(5, 10, 7, 19, BORDER_SINGLE, 1, 0x1E);  // inside columns 11-18
  // Inside column 5 is screen column 16, so three characters fit before the border at 19. Cutting
  // the rest is not an error.
  EXPECT_EQ(window_print_at(0, 5, 0x4F, "abcdefgh"), 0);
  EXPECT_EQ(row_text(6, 16, 19), "abc\xB3");
  EXPECT_TRUE(row_attr(6, 16, 18, 0x4F));
  EXPECT_EQ(kit_cell_at(6, 19).attr, 1);
  // The inside columns are 0-7. A text that starts outside them is refused, unlike one that merely
  // runs out of them.
  EXPECT_EQ(window_print_at(0, 8, 0x4F, "x"), -1);
  EXPECT_EQ(window_print_at(-1, 0, 0x4F, "x"), -1);
  EXPECT_EQ(window_put_char(0, 7, 0x2F, 'z'), 0);
  EXPECT_EQ(kit_cell_at(6, 18).ch, 'z');
  EXPECT_EQ(window_put_char(0, 8, 0x2F, 'z'), -1);
  EXPECT_EQ(window_put_char(1, -1, 0x2F, 'z'), -1);
  EXPECT_EQ(kit_cell_at(6, 19).ch, 0xB3);
  int row, col;
  cursor_read(&row, &col);
  EXPECT_EQ(row, 6);  // printing at a place leaves the cursor alone
  EXPECT_EQ(col, 11);
}

TEST_F(window_test, PrintfFollowsTheCursorWrapsAndScrolls) {
  window_open(9, 32, 13, 51, BORDER_DOUBLE, 53, 49);  // 3 rows of 18
  // The line feed moves from screen row 10 to row 11. The 16 characters then fill columns 33-48
  // and leave the cursor at 49.
  EXPECT_EQ(window_printf("\n%s", "No target string"), 0);
  EXPECT_EQ(row_text(11, 32, 51), "\xBA" "No target string  \xBA");
  EXPECT_TRUE(row_attr(11, 33, 48, 49));
  int row, col;
  cursor_read(&row, &col);
  EXPECT_EQ(row, 11);
  EXPECT_EQ(col, 49);

  // Clearing also homes the cursor, so the next text starts on row 10 again.
  window_clear(49);
  window_printf("%s", "0123456789abcdefghXY");  // 20 characters in rows of 18
  EXPECT_EQ(row_text(10, 33, 50), "0123456789abcdefgh");
  EXPECT_EQ(row_text(11, 33, 36), "XY  ");
  // The carriage return goes back over "XY", and the dash replaces just the X. The first line feed
  // reaches the last row and the second scrolls: the digits are lost, "-Y" rises to row 10, a
  // blank row follows, and "last" starts in the first column.
  window_printf("\r-\n\nlast");  // past the last row: the inside scrolls up one
  EXPECT_EQ(row_text(10, 33, 36), "-Y  ");
  EXPECT_EQ(row_text(11, 33, 36), "    ");
  EXPECT_EQ(row_text(12, 33, 36), "last");
}

TEST_F(window_test, PrintfFillingTheLastColumnWrapsOnlyWhenMoreComes) {
  window_open(0, 0, 1, 3, BORDER_NONE, 0, 0x1E);
  // Four characters fill the row exactly. The cursor's move to the next row is held back until
  // something more is printed, so the line feed that follows does not count twice.
  window_printf("abcd");
  EXPECT_EQ(row_text(0, 0, 3), "abcd");
  EXPECT_EQ(row_text(1, 0, 3), "    ");
  window_printf("\nef");  // one line feed after a full row: the next row
  EXPECT_EQ(row_text(1, 0, 3), "ef  ");
}

TEST_F(window_test, TitlesAndBorderTexts) {
  window_open(1, 6, 5, 65, BORDER_DOUBLE, 27, 87);
  // A left title leaves one line character between the corner and the text.
  EXPECT_EQ(window_title("Search String", TITLE_LEFT, 27), 0);
  EXPECT_EQ(row_text(1, 6, 22), "\xC9\xCDSearch String\xCD\xCD");
  EXPECT_EQ(window_border_text("[Enter]=Accept", 1, 2, 27), 0);
  EXPECT_EQ(row_text(5, 6, 23), "\xC8\xCD[Enter]=Accept\xCD\xCD");
  // Columns count from the window's left edge. This window is 60 wide, so 0 and 59 are its two
  // corners.
  EXPECT_EQ(window_border_text("x", 0, 0, 27), -1);   // the corner is not a place
  EXPECT_EQ(window_border_text("x", 0, 59, 27), -1);
  EXPECT_EQ(window_title("x", 4, 27), -1);

  window_open(10, 0, 12, 9, BORDER_SINGLE, 0x1B, 0x1E);  // 8 border columns
  // Four of the 8 border columns are left over, two on each side.
  window_title("abcd", TITLE_CENTER, 0x1F);
  EXPECT_EQ(row_text(10, 0, 9), "\xDA\xC4\xC4" "abcd\xC4\xC4\xBF");
  // A right title also keeps one line character before the corner. It is written over what is
  // there: "xy" replaces the "d" and the line after it, and "abc" stays.
  window_title("xy", TITLE_RIGHT, 0x1F);
  EXPECT_EQ(row_text(10, 0, 9), "\xDA\xC4\xC4" "abcxy\xC4\xBF");
  // The text starts in column 2 and the corner is column 9, so 7 of the 13 characters fit.
  window_title("0123456789ABC", TITLE_LEFT, 0x1F);  // cut before the corner
  EXPECT_EQ(row_text(10, 0, 9), "\xDA\xC4" "0123456\xBF");
  window_border_text("0123456789", 1, 1, 0x1F);
  EXPECT_EQ(row_text(12, 0, 9), "\xC0" "01234567\xD9");
  EXPECT_TRUE(row_attr(12, 1, 8, 0x1F));
}

TEST_F(window_test, ClearBlanksTheInsideAndHomesTheCursor) {
  window_open(0, 0, 4, 9, BORDER_SINGLE, 1, 0x1E);
  window_printf("abc\ndef");
  // The attribute passed colours this one clearing; later printing goes back to the window's own
  // 0x1E.
  EXPECT_EQ(window_clear(0x2A), 0);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(row_text(r, 1, 8), std::string(8, ' '));
    EXPECT_TRUE(row_attr(r, 1, 8, 0x2A));
  }
  EXPECT_EQ(window_text_attr(), 0x1E);  // the window keeps its own attribute
  window_printf("x");
  EXPECT_EQ(kit_cell_at(1, 1).ch, 'x');
  EXPECT_EQ(kit_cell_at(1, 1).attr, 0x1E);
}

class scroll_test : public kit_fixture {
 protected:
  // A window of 5 rows with "row0".."row4" in attribute 0x10 + row.
  void SetUp() override {
    kit_fixture::SetUp();
    // Seven rows less the two border rows leave the 5 inside rows used below.
    window_open(0, 0, 6, 9, BORDER_SINGLE, 1, 0x1E);
    for (int r = 0; r < 5; ++r) {
      // Each row gets an attribute of its own, so a scroll that moved characters without their
      // colours would be noticed.
      window_print_at(r, 0, static_cast<uint8_t>(0x10 + r), ("row" + std::to_string(r)).c_str());
    }
  }
  // Joins the first four inside columns of the rows from top to bottom, with a bar between rows,
  // so one string shows the whole state.
  std::string rows() {
    std::string s;
    for (int r = 1; r <= 5; ++r) s += row_text(r, 1, 4) + (r < 5 ? "|" : "");
    return s;
  }
};

TEST_F(scroll_test, UpAndDownMoveRowsWithTheirAttributes) {
  struct step {
    int row;
    int up;
    const char *expected;
  };
  // Each step works on what the one before it left. With up set, rows 0 to row rise and the blank
  // appears at row; without it, the rows from row down sink and the blank appears there as well.
  // In the last step "row1" rises from row 1 to row 0, and the rows below row 1 stay.
  const step steps[] = {
      {4, 1, "row1|row2|row3|row4|    "},  // the whole window rises
      {2, 0, "row1|row2|    |row3|row4"},  // rows 2.. sink, row 4 drops off
      {0, 0, "    |row1|row2|    |row3"},
      {1, 1, "row1|    |row2|    |row3"},  // only rows 0..1 rise
  };
  for (const step &s : steps) {
    ASSERT_EQ(window_scroll(s.row, s.up), 0);
    EXPECT_EQ(rows(), s.expected) << s.row << " " << s.up;
  }
  // This row has gone up, down and up again by now, still in 0x10 + 1.
  EXPECT_EQ(kit_cell_at(1, 1).attr, 0x11);  // "row1" kept its attribute
  EXPECT_TRUE(row_attr(2, 1, 8, 0x1E));     // blanks take the text attribute
  EXPECT_EQ(kit_cell_at(1, 0).ch, 0xB3);    // the border stays
  // Rows run from 0 to 4. A refused scroll moves nothing, as the last check shows.
  EXPECT_EQ(window_scroll(5, 1), -1);
  EXPECT_EQ(window_scroll(-1, 0), -1);
  EXPECT_EQ(rows(), "row1|    |row2|    |row3");
}

}  // namespace
