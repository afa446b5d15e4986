// The search on the in-memory backend: the entry window, hits and their
// highlight, the column shift that follows a hit, N after a hit, after a
// movement key and before any search, and the two refusals.
#include "browse_fixture.h"

namespace {

constexpr uint8_t TEXT = 30, MARK = 113, STATUS = 215;

class SearchTest : public BrowseFixture {
 protected:
  // Expects page row R to show a mark exactly over text positions
  // FROM..FROM+LENGTH-1 (screen columns 2 + position), checking positions
  // 0..UPTO-1.
  void expect_mark(const screen_shot &shot, int r, int from, int length, int upto = 77) {
    for (int i = 0; i < upto; ++i) {
      uint8_t want = i >= from && i < from + length ? MARK : TEXT;
      EXPECT_EQ(shot.attr(r + 1, 2 + i), want) << "page row " << r << " position " << i;
    }
  }
  void expect_no_mark(const screen_shot &shot, int r) { expect_mark(shot, r, 0, 0); }
  static std::string padded(std::string s) {
    s.resize(77, ' ');
    return s;
  }
  // The message box of a 16-character text is over columns 32-51.
  static std::string box_text(const screen_shot &shot) { return shot.text(11, 33, 16); }
};

TEST_F(SearchTest, EntryWindowAndFieldWhileTheFormRuns) {
  write_file("one\ntwo\n");
  keys({KEY_S_UPPER});
  type("a");
  keys({KC_ESC});
  run();
  const screen_shot &form = before_key(1);
  EXPECT_EQ(form.text(1, 6, 60), "\xc9\xcd" "Search String" + std::string(44, '\xcd') + "\xbb");
  EXPECT_TRUE(form.attrs_are(1, 6, 65, 27));
  EXPECT_EQ(form.text(2, 6, 1), "\xba");
  EXPECT_TRUE(form.attrs_are(2, 7, 64, 87));
  EXPECT_EQ(form.text(3, 9, 12), "Search for: ");
  EXPECT_TRUE(form.attrs_are(3, 9, 20, 30));
  EXPECT_EQ(form.text(3, 22, 40), std::string(40, ' '));
  EXPECT_TRUE(form.attrs_are(3, 22, 61, 112));  // the field while the form runs
  EXPECT_EQ(form.text(5, 6, 60), "\xc8\xcd" "[Enter]=Accept" + std::string(43, '\xcd') + "\xbc");
  EXPECT_TRUE(form.attrs_are(5, 8, 21, 27));
  // The shadow: two columns right of the window, the row below.
  for (int row = 2; row <= 6; ++row) EXPECT_TRUE(form.attrs_are(row, 66, 67, 7)) << row;
  EXPECT_TRUE(form.attrs_are(6, 8, 67, 7));
  EXPECT_TRUE(form.cursor_visible);
  const screen_shot &typed = before_key(2);
  EXPECT_EQ(typed.text(3, 22, 2), "a ");
  EXPECT_TRUE(typed.attrs_are(3, 22, 61, 112));
  // Esc: the window goes, nothing is searched, the cursor stays hidden.
  EXPECT_TRUE(before_key(3).same_cells(before_key(0)));
  EXPECT_FALSE(before_key(3).cursor_visible);
  EXPECT_STREQ(search_target(), "");
}

TEST_F(SearchTest, CaseIsIgnoredBothWays) {
  write_file("nothing here\nThe QUICK Brown fox\nquick brown\n");
  search_for("quick");
  search_for("BROWN");
  run();
  const screen_shot &first = before_key(7);
  expect_no_mark(first, 0);
  expect_mark(first, 1, 4, 5);
  expect_no_mark(first, 2);
  EXPECT_EQ(status_of(first), status_for(1));
  EXPECT_FALSE(first.cursor_visible);
  // The search status is blanked afterwards, in its own attribute.
  EXPECT_EQ(first.text(24, 1, 64), std::string(64, ' '));
  EXPECT_TRUE(first.attrs_are(24, 0, 65, STATUS));
  expect_mark(last_before_esc(), 1, 10, 5);
}

TEST_F(SearchTest, TwoHitsOnOneLineThenTheNextLine) {
  write_file("a fox and a fox\nno\nlast fox\n");
  search_for("fox");
  keys({KEY_N_UPPER, KEY_N_UPPER});
  run();
  expect_mark(before_key(5), 0, 2, 3);
  expect_mark(before_key(6), 0, 12, 3);  // N: the second hit on the same row
  const screen_shot &third = before_key(7);
  expect_no_mark(third, 0);
  expect_mark(third, 2, 5, 3);
  EXPECT_EQ(third.page_row(2), padded("last fox"));
}

TEST_F(SearchTest, HitsShiftThePageAndBack) {
  const std::string far_line = std::string(77, '.') + "abc";  // hit ends at column 80
  const std::string near_line = std::string(27, '.') + "abc";  // hit ends at column 30
  write_file(far_line + "\nx\n" + near_line + "\n");
  search_for("abc");
  keys({KEY_N_UPPER});
  run();
  const screen_shot &shifted = before_key(5);
  EXPECT_EQ(shifted.page_row(0), padded(far_line.substr(8)));
  EXPECT_EQ(shifted.page_row(1), padded(""));
  EXPECT_EQ(shifted.page_row(2), padded(near_line.substr(8)));
  expect_mark(shifted, 0, 69, 3);
  expect_no_mark(shifted, 2);
  const screen_shot &back = before_key(6);
  EXPECT_EQ(back.page_row(0), far_line.substr(0, 76) + " ");
  EXPECT_EQ(back.page_row(1), padded("x"));
  expect_no_mark(back, 0);
  expect_mark(back, 2, 27, 3);
}

TEST_F(SearchTest, DrawingAHitLeavesTheLineWhole) {
  // The second hit lies beyond the 76 columns the first page shows of it.
  const std::string line = "fox" + std::string(84, '.') + "fox";  // second hit ends at 90
  write_file(line + "\n");
  search_for("fox");
  keys({KEY_N_UPPER});
  run();
  expect_mark(before_key(5), 0, 0, 3);
  const screen_shot &second = last_before_esc();
  EXPECT_EQ(second.page_row(0), padded(line.substr(16)));
  expect_mark(second, 0, 71, 3);
}

TEST_F(SearchTest, HitBelowThePageBecomesTheTopLine) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += i == 50 ? "the target line\n" : "line " + std::to_string(i) + "\n";
  write_file(text);
  search_for("TARGET");
  run();
  const screen_shot &hit = last_before_esc();
  EXPECT_EQ(hit.page_row(0), padded("the target line"));
  EXPECT_EQ(hit.page_row(1), padded("line 51"));
  EXPECT_EQ(hit.page_row(20), padded("line 70"));
  expect_mark(hit, 0, 4, 6);
  EXPECT_EQ(status_of(hit), status_for(50));
}

TEST_F(SearchTest, StringNotFoundRepeatsUntilThePageMoves) {
  std::string text;
  for (int i = 1; i <= 100; ++i) {
    if (i == 5) text += "needle five\n";
    else if (i == 90) text += "needle ninety\n";
    else text += "line " + std::to_string(i) + "\n";
  }
  write_file(text);
  keys({KC_END});
  search_for("needle");                           // keys 1-8
  keys({KEY_N_UPPER, KC_ENTER, KEY_N_UPPER, KC_ENTER, KC_UP, KEY_N_UPPER});
  run();
  const screen_shot &hit = before_key(9);
  EXPECT_EQ(status_of(hit), status_for(80));
  expect_mark(hit, 10, 0, 6);
  for (size_t k : {10u, 12u}) {
    const screen_shot &box = before_key(k);
    EXPECT_EQ(box_text(box), "String not found") << k;
    EXPECT_EQ(box.text(24, 1, 25), "Searching for 'needle'...");
    EXPECT_TRUE(box.attrs_are(24, 1, 25, STATUS));
    expect_mark(box, 10, 0, 0, 30);  // the earlier highlight is gone (the box is beyond)
  }
  EXPECT_EQ(page_of(before_key(13)), page_of(hit));
  expect_no_mark(before_key(13), 10);
  // After Up the page starts at line 79 and N finds line 90 again.
  const screen_shot &again = last_before_esc();
  EXPECT_EQ(status_of(again), status_for(79));
  expect_mark(again, 11, 0, 6);
}

TEST_F(SearchTest, NAfterAMovementKeyStartsFromTheTopLine) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += (i % 2 == 0 && i <= 6 ? "hit " : "line ") + std::to_string(i) + "\n";
  write_file(text);
  search_for("hit");
  keys({KEY_N_UPPER, KC_DOWN, KEY_N_UPPER});
  run();
  expect_mark(before_key(5), 1, 0, 3);
  expect_mark(before_key(6), 3, 0, 3);
  expect_no_mark(before_key(6), 1);
  expect_mark(before_key(7), 2, 0, 3);  // the mark rises with the text
  const screen_shot &after = before_key(8);
  EXPECT_EQ(status_of(after), status_for(2));
  expect_mark(after, 0, 0, 3);  // line 2, the top line, found again
  expect_mark(after, 2, 0, 3);  // an old mark stays until its row is redrawn
}

TEST_F(SearchTest, NBeforeAnySearch) {
  write_file("some text\n");
  keys({KEY_N_UPPER, KC_ENTER});
  run();
  const screen_shot &box = before_key(1);
  EXPECT_EQ(box_text(box), "No target string");
  EXPECT_EQ(box.text(24, 0, 22), " Searching for ''...  ");
  EXPECT_TRUE(box.attrs_are(24, 0, 65, STATUS));
  const screen_shot &after = before_key(2);
  EXPECT_EQ(after.text(24, 1, 64), std::string(64, ' '));
  EXPECT_FALSE(after.cursor_visible);
}

TEST_F(SearchTest, NWithoutTargetAfterAMovementKey) {
  write_file("one\ntwo\n");
  keys({KC_DOWN, KEY_N_UPPER, KC_ENTER});
  run();
  const screen_shot &box = before_key(2);
  EXPECT_EQ(box_text(box), "No target string");
  EXPECT_EQ(box.text(24, 0, 66), std::string(66, ' '));  // no search status
  EXPECT_TRUE(box.attrs_are(24, 0, 65, 87));
  EXPECT_FALSE(last_before_esc().cursor_visible);
}

TEST_F(SearchTest, LeadingBlanksCountTrailingOnesDoNot) {
  write_file("xab  ab  \n");
  search_for("  ab  ");
  run();
  EXPECT_STREQ(search_target(), "  ab");
  expect_mark(last_before_esc(), 0, 3, 4);
}

TEST_F(SearchTest, TargetOfBlanksOnlyIsEmpty) {
  write_file("a b\n");
  search_for("   ");
  keys({KEY_N_UPPER, KC_ENTER});
  run();
  EXPECT_STREQ(search_target(), "");
  const screen_shot &after = before_key(5);
  EXPECT_TRUE(after.same_cells(before_key(0)));
  EXPECT_FALSE(after.cursor_visible);  // hidden again once the entry window closed
  EXPECT_EQ(box_text(before_key(6)), "No target string");
}

TEST_F(SearchTest, SThenEscRepeatsTheLastSearchFromTheTop) {
  write_file("fox\nfox\nfox\n");
  search_for("fox");
  keys({KEY_N_UPPER, KEY_S_UPPER, KC_ESC});
  run();
  expect_mark(before_key(6), 1, 0, 3);
  const screen_shot &again = last_before_esc();
  expect_mark(again, 0, 0, 3);
  EXPECT_STREQ(search_target(), "fox");
}

TEST_F(SearchTest, LowerCaseKeysAndIgnoredKeys) {
  write_file("fox fox\n");
  keys({KEY_S_LOWER});
  type("fox");
  keys({KC_ENTER, 0x2D78 /* x */, KC_F1, KC_INSERT, KC_TAB, KEY_N_LOWER});
  run();
  expect_mark(before_key(5), 0, 0, 3);
  EXPECT_TRUE(before_key(9).same_cells(before_key(5)));
  // The ignored keys left view_moved alone: n goes on along the line.
  expect_mark(last_before_esc(), 0, 4, 3);
}

TEST_F(SearchTest, SearchSeesTheWholeLineWithNulBytes) {
  write_file(std::string("ab\0cd needle\n", 13));
  search_for("needle");
  run();
  const screen_shot &hit = last_before_esc();
  EXPECT_EQ(hit.page_row(0), padded("ab cd needle"));
  expect_mark(hit, 0, 6, 6);
}

TEST_F(SearchTest, EmptyFileFindsNothing) {
  write_file("");
  search_for("x");
  keys({KC_ENTER});
  run();
  EXPECT_EQ(box_text(before_key(3)), "String not found");
}

}  // namespace
