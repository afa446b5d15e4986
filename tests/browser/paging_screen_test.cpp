// The browser on the in-memory backend: layout, paging, scrolling, shifting
// and the drawing of odd bytes, checked on exact screens.
#include "browse_fixture.h"

#include "ui/kit/kit.h"

namespace {

class PagingTest : public BrowseFixture {
 protected:
  // Expects the numbered file's lines FIRST.. on ROWS rows and the status.
  void expect_numbered(const screen_shot &shot, int first, int rows) {
    EXPECT_EQ(page_of(shot), numbered_page(first, rows));
    EXPECT_EQ(status_of(shot), status_for(first));
  }
  // The text of the timed note shown at the tick wait W.
  std::string note(size_t w) { return backend.at_ticks.at(w).text(24, 35, 11); }
};

TEST_F(PagingTest, LayoutOfTheFirstPage) {
  write_file(numbered_lines(3));
  EXPECT_EQ(run(), BROWSE_DONE);
  const screen_shot &s = before_key(0);
  // View window: single border in 27, text in 30.
  EXPECT_EQ(s.text(0, 0, 1), "\xda");
  EXPECT_EQ(s.text(0, 1, 78), std::string(78, '\xc4'));
  EXPECT_EQ(s.text(0, 79, 1), "\xbf");
  EXPECT_EQ(s.text(22, 0, 1), "\xc0");
  EXPECT_EQ(s.text(22, 79, 1), "\xd9");
  for (int row = 1; row <= 21; ++row) {
    EXPECT_EQ(s.text(row, 0, 1), "\xb3");
    EXPECT_EQ(s.text(row, 79, 1), "\xb3");
    EXPECT_EQ(s.attr(row, 0), 27);
    EXPECT_TRUE(s.attrs_are(row, 1, 78, 30)) << row;
    EXPECT_EQ(s.text(row, 1, 1), " ");  // window column 0 stays blank
  }
  EXPECT_TRUE(s.attrs_are(0, 0, 79, 27));
  EXPECT_TRUE(s.attrs_are(22, 0, 79, 27));
  expect_numbered(s, 1, 3);
  // Legend row and line status row.
  EXPECT_EQ(s.text(23, 0, 80),
            " \x18  \x19  \x1b  \x1a  [PgUp]  [PgDn]  [HOME]=TOP  [END]=BOTTOM  [S]=Search  "
            "[N]=Next Hit ");
  EXPECT_EQ(s.attr(23, 1), 91);
  EXPECT_EQ(s.attr(23, 14), 81);
  EXPECT_EQ(s.attr(23, 0), 87);
  EXPECT_EQ(s.text(24, 0, 80), std::string(68, ' ') + "Line: 1     ");
  EXPECT_TRUE(s.attrs_are(24, 0, 79, 87));
  EXPECT_FALSE(s.cursor_visible);
}

TEST_F(PagingTest, FiveLinesScrollUpToTheLastAndBack) {
  write_file(numbered_lines(5));
  keys({KC_DOWN, KC_DOWN, KC_DOWN, KC_DOWN, KC_DOWN, KC_UP, KC_UP, KC_HOME});
  keys({KC_DOWN, KC_DOWN, KC_PGUP, KC_UP});
  run();
  expect_numbered(before_key(0), 1, 5);
  expect_numbered(before_key(1), 2, 4);
  expect_numbered(before_key(2), 3, 3);
  expect_numbered(before_key(3), 4, 2);
  expect_numbered(before_key(4), 5, 1);
  // The fifth Down: "End of File", and nothing else changes.
  ASSERT_GE(backend.at_ticks.size(), 1u);
  EXPECT_EQ(note(0), "End of File");
  EXPECT_TRUE(before_key(5).same_cells(before_key(4)));
  expect_numbered(before_key(6), 4, 2);  // Up
  expect_numbered(before_key(7), 3, 3);  // Up
  expect_numbered(before_key(8), 1, 5);  // Home
  expect_numbered(before_key(10), 3, 3);
  expect_numbered(before_key(11), 1, 5);  // PgUp
  // Up on the first page: "Top of File".
  ASSERT_EQ(backend.at_ticks.size(), 2u);
  EXPECT_EQ(note(1), "Top of File");
  EXPECT_TRUE(last_before_esc().same_cells(before_key(11)));
}

TEST_F(PagingTest, TwentyOneLines) {
  write_file(numbered_lines(21));
  keys({KC_PGDN, KC_END, KC_DOWN, KC_PGUP, KC_DOWN, KC_HOME});
  run();
  expect_numbered(before_key(0), 1, 21);
  ASSERT_GE(backend.at_ticks.size(), 2u);
  EXPECT_EQ(note(0), "End of File");
  EXPECT_EQ(note(1), "End of File");
  expect_numbered(before_key(2), 1, 21);
  expect_numbered(before_key(3), 2, 20);   // Down: the text rises, a blank row below
  expect_numbered(before_key(4), 1, 21);   // PgUp
  expect_numbered(before_key(5), 2, 20);
  expect_numbered(before_key(6), 1, 21);   // Home
  EXPECT_EQ(backend.at_ticks.size(), 2u);
}

TEST_F(PagingTest, HundredLines) {
  write_file(numbered_lines(100));
  keys({KC_UP, KC_PGDN, KC_DOWN, KC_END, KC_PGUP, KC_END, KC_PGDN, KC_HOME});
  for (int i = 0; i < 9; ++i) keys({KC_DOWN});
  keys({KC_PGUP});
  run();
  EXPECT_EQ(backend.at_ticks.at(0).text(24, 35, 11), "Top of File");
  expect_numbered(before_key(2), 21, 21);  // PgDn
  expect_numbered(before_key(3), 22, 21);  // Down in the middle: the next line on row 20
  expect_numbered(before_key(4), 80, 21);  // End
  expect_numbered(before_key(5), 60, 21);  // PgUp from 80-100
  expect_numbered(before_key(6), 80, 21);
  EXPECT_EQ(backend.at_ticks.at(1).text(24, 35, 11), "End of File");  // PgDn on the last page
  expect_numbered(before_key(8), 1, 21);
  expect_numbered(before_key(17), 10, 21);
  expect_numbered(last_before_esc(), 1, 21);  // PgUp on 10-30
}

TEST_F(PagingTest, PageKeysDropKeysTypedAheadLineKeysDoNot) {
  write_file(numbered_lines(100));
  // Each pair arrives at once: the second of a page key is thrown away.
  for (uint16_t key : {KC_PGDN, KC_DOWN, KC_RIGHT, KC_LEFT}) {
    next_tick += KEY_SPACING;
    backend.push_key(key, next_tick);
    backend.push_key(key, next_tick);
  }
  run();
  // Reads: PgDn, the second PgDn (thrown away), Down, Down, Right, the
  // second Right (thrown away), Left, the second Left (thrown away), Esc.
  ASSERT_EQ(backend.at_keys.size(), 9u);
  expect_numbered(before_key(1), 1, 21);
  expect_numbered(before_key(2), 21, 21);  // one PgDn
  expect_numbered(before_key(3), 22, 21);  // both Downs act
  expect_numbered(before_key(4), 23, 21);
  EXPECT_EQ(before_key(6).page_row(0), std::string(77, ' '));  // one Right: shift 8
  expect_numbered(before_key(8), 23, 21);  // one Left: shift 0
}

TEST_F(PagingTest, EmptyFile) {
  write_file("");
  keys({KC_UP, KC_PGUP, KC_HOME, KC_DOWN, KC_PGDN, KC_END, KC_RIGHT});
  run();
  expect_numbered(before_key(0), 1, 0);
  const char *notes[] = {"Top of File", "Top of File", "Top of File",
                         "End of File", "End of File", "End of File"};
  ASSERT_EQ(backend.at_ticks.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(note(i), notes[i]) << i;
  expect_numbered(last_before_esc(), 1, 0);
}

TEST_F(PagingTest, FifteenThousandLinesGiveNoNote) {
  write_file(numbered_lines(15000));
  keys({KC_END});
  run();
  EXPECT_EQ(before_key(0).text(11, 0, 80).find("File too big"), std::string::npos);
  expect_numbered(before_key(1), 14980, 21);
}

TEST_F(PagingTest, FifteenThousandAndOneLinesGiveTheNote) {
  write_file(numbered_lines(15001));
  keys({KC_ENTER, KC_END, KC_DOWN, KC_PGDN});
  run();
  // The box over the first page, then browsing goes on.
  const screen_shot &box = before_key(0);
  const std::string text = "File too big, Only the first 15,000 lines are displayed";
  EXPECT_EQ(box.text(11, 13, static_cast<int>(text.size())), text);
  EXPECT_EQ(box.text(9, 12, 1), "\xc9");
  EXPECT_EQ(box.text(9, 70, 1), "\xbb");
  EXPECT_EQ(box.page_row(0).substr(0, 6), "line 1");
  expect_numbered(before_key(1), 1, 21);
  EXPECT_FALSE(before_key(1).cursor_visible);
  expect_numbered(before_key(2), 14980, 21);
  expect_numbered(before_key(3), 14981, 20);  // line 15,001 does not come
  ASSERT_EQ(backend.at_ticks.size(), 1u);
  EXPECT_EQ(note(0), "End of File");
}

TEST_F(PagingTest, LongLineWithoutLineFeedInThreePieces) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  write_file(text);
  keys({KC_RIGHT});
  run();
  std::vector<std::string> page = numbered_page(1, 0);
  page[0] = text.substr(0, 76) + " ";
  page[1] = text.substr(499, 76) + " ";
  page[2] = text.substr(998, 2) + std::string(75, ' ');
  EXPECT_EQ(page_of(before_key(0)), page);
  // At shift 8 the first piece's row runs on into the second piece's text.
  page[0] = text.substr(8, 76) + " ";
  page[1] = text.substr(507, 76) + " ";
  page[2] = std::string(77, ' ');
  EXPECT_EQ(page_of(before_key(1)), page);
  EXPECT_EQ(status_of(before_key(1)), status_for(1));
}

TEST_F(PagingTest, ShiftRightAndLeft) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
  // The last line, without a line feed, is exactly 8 characters long.
  write_file(hundred + "\nabcdefgh\nabcdefghi\nabcdefg\n12345678");
  keys({KC_LEFT, KC_RIGHT, KC_DOWN, KC_LEFT, KC_LEFT});
  run();
  auto padded = [](std::string s) {
    s.resize(77, ' ');
    return s;
  };
  std::vector<std::string> page = numbered_page(1, 0);
  page[0] = hundred.substr(0, 76) + " ";
  page[1] = padded("abcdefgh");
  page[2] = padded("abcdefghi");
  page[3] = padded("abcdefg");
  page[4] = padded("12345678");
  EXPECT_EQ(page_of(before_key(0)), page);
  EXPECT_TRUE(before_key(1).same_cells(before_key(0)));  // Left at shift 0: nothing
  EXPECT_TRUE(backend.at_ticks.empty());
  std::vector<std::string> shifted = numbered_page(1, 0);
  shifted[0] = hundred.substr(8, 76) + " ";
  shifted[2] = padded("i");
  EXPECT_EQ(page_of(before_key(2)), shifted);
  // All five lines are still on the page: Down moves the text up one row.
  shifted.erase(shifted.begin());
  shifted.push_back(padded(""));
  EXPECT_EQ(page_of(before_key(3)), shifted);
  EXPECT_EQ(status_of(before_key(3)), status_for(2));
  page.erase(page.begin());
  page.push_back(padded(""));
  EXPECT_EQ(page_of(before_key(4)), page);
  EXPECT_EQ(status_of(before_key(4)), status_for(2));
}

TEST_F(PagingTest, ControlAndHighBytesShowAsBlanks) {
  write_file(std::string("a\tb\x01" "c\x7f\xff" "d\0e|\x1b\x80\n\t\x02\xfe\n", 18) + "ok\n");
  run();
  std::vector<std::string> page = numbered_page(1, 0);
  page[0] = "a b c  d e|  ";
  page[0].resize(77, ' ');
  page[1] = std::string(77, ' ');
  page[2] = "ok";
  page[2].resize(77, ' ');
  EXPECT_EQ(page_of(before_key(0)), page);
  for (int c = 1; c <= 78; ++c) EXPECT_EQ(before_key(0).attr(1, c), 30) << c;
}

}  // namespace
