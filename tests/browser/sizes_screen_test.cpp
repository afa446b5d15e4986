// The browser on screens of other sizes than 80x25 and across resizes: the
// page takes every row but the legend's two and every column, the legend and
// the line status sit on the last two rows, paging moves by the page's rows,
// a long line shows as far as the page is wide, the search fits its hit to
// that width, boxes and notes stay centred and on the last row.
#include "browse_fixture.h"

#include "ui/kit/kit.h"

#include <cstdio>
#include <string>

namespace {

struct screen_size {
  int rows, cols;
};

std::string size_name(const testing::TestParamInfo<screen_size> &info) {
  return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
}

class SizedBrowse : public BrowseFixture, public testing::WithParamInterface<screen_size> {
 protected:
  void SetUp() override {
    backend.set_size(GetParam().rows, GetParam().cols);
    BrowseFixture::SetUp();
  }
  int rows() const { return GetParam().rows; }
  int cols() const { return GetParam().cols; }
  int page_rows() const { return rows() - 4; }
  // Page row R: the display text drawn from screen column 2 (cols - 3 wide).
  std::string page_row(const screen_shot &s, int r) const { return s.text(r + 1, 2, cols() - 3); }
  std::string line_status(const screen_shot &s) const { return s.text(rows() - 1, 68, 11); }
  // Expects the numbered file's lines from FIRST on every page row.
  void expect_page_from(const screen_shot &s, int first) const {
    for (int r = 0; r < page_rows(); ++r) {
      std::string want = "line " + std::to_string(first + r);
      want.resize(static_cast<size_t>(cols() - 3), ' ');
      EXPECT_EQ(page_row(s, r), want) << "page row " << r;
    }
    EXPECT_EQ(line_status(s), status_for(first));
  }
};

TEST_P(SizedBrowse, TheLayoutTakesTheWholeScreen) {
  write_file(numbered_lines(300));
  run();
  const screen_shot &s = before_key(0);
  ASSERT_EQ(s.cells.rows(), rows());
  ASSERT_EQ(s.cells.cols(), cols());
  const int bottom_border = rows() - 3;
  EXPECT_EQ(s.text(0, 0, 1), "\xda");
  EXPECT_EQ(s.text(0, cols() - 1, 1), "\xbf");
  EXPECT_EQ(s.text(bottom_border, 0, 1), "\xc0");
  EXPECT_EQ(s.text(bottom_border, cols() - 1, 1), "\xd9");
  EXPECT_TRUE(s.attrs_are(0, 0, cols() - 1, 27));
  for (int row = 1; row < bottom_border; ++row) {
    EXPECT_EQ(s.text(row, cols() - 1, 1), "\xb3") << row;
    EXPECT_TRUE(s.attrs_are(row, 1, cols() - 2, 30)) << row;
  }
  expect_page_from(s, 1);
  EXPECT_EQ(s.text(rows() - 2, 0, 21), " \x18  \x19  \x1b  \x1a  [PgUp]  ");
  EXPECT_TRUE(s.attrs_are(rows() - 1, 0, cols() - 1, 87));
  EXPECT_EQ(s.attr(rows() - 2, cols() - 1), 87);  // the legend runs to the edge
}

// Past the first design's 80 columns the status row shows the file's name
// (shortened from the left when it does not fit) and how far into it the
// page's last line is; at 80 columns the row keeps its texts alone.
TEST_P(SizedBrowse, TheStatusRowNamesTheFileAndThePercentageWhereItHasRoom) {
  write_file(numbered_lines(300));
  keys({KC_PGDN, KC_END});
  run();
  const int last_row = rows() - 1;
  for (size_t k = 0; k < 3; ++k) {
    const screen_shot &s = before_key(k);
    EXPECT_TRUE(s.attrs_are(last_row, 0, cols() - 1, 87)) << k;
    if (cols() == 80) {
      EXPECT_EQ(s.text(last_row, 79, 1), " ") << k;
      continue;
    }
    const int width = cols() - 81;  // from column 80 to the last but one
    std::string place = s.text(last_row, 80, width);
    std::string name = path.size() <= static_cast<size_t>(width - 6)
                           ? path
                           : "..." + path.substr(path.size() - static_cast<size_t>(width - 9));
    EXPECT_EQ(place.substr(0, name.size() + 1), " " + name) << k;
    int last_line = k == 0 ? page_rows() : k == 1 ? 2 * page_rows() - 1 : 300;
    char figure[16];
    std::snprintf(figure, sizeof figure, "%3d%%", last_line * 100 / 300);
    EXPECT_EQ(place.substr(place.size() - 4), figure) << k;
    EXPECT_EQ(s.text(last_row, cols() - 1, 1), " ");
  }
}

TEST_P(SizedBrowse, PagingMovesByThePagesRows) {
  write_file(numbered_lines(300));
  keys({KC_PGDN, KC_PGDN, KC_PGUP, KC_END, KC_UP});
  run();
  const int step = page_rows() - 1;  // the bottom line becomes the top line
  expect_page_from(before_key(1), 1 + step);
  expect_page_from(before_key(2), 1 + 2 * step);
  expect_page_from(before_key(3), 1 + step);
  expect_page_from(before_key(4), 300 - page_rows() + 1);
  expect_page_from(before_key(5), 300 - page_rows());
}

TEST_P(SizedBrowse, ALongLineShowsAcrossThePageAndTheSearchFitsItsHit) {
  // A hit that ends at column 120 shows unshifted at 132 columns, shifted
  // at 80.
  std::string long_line(300, 'x');
  long_line.replace(110, 10, "needle0123");
  write_file(long_line + "\nshort\n");
  search_for("needle");
  run();
  const screen_shot &first = before_key(0);
  EXPECT_EQ(page_row(first, 0), long_line.substr(0, static_cast<size_t>(cols() - 4)) + " ");
  const screen_shot &hit = last_before_esc();
  int shift = 116 > cols() - 5 ? (116 - (cols() - 5) + 7) / 8 * 8 : 0;
  EXPECT_EQ(page_row(hit, 0), long_line.substr(static_cast<size_t>(shift),
                                               static_cast<size_t>(cols() - 4)) + " ");
  int hit_col = 2 + 110 - shift;
  EXPECT_TRUE(hit.attrs_are(1, hit_col, hit_col + 5, 113));
  EXPECT_EQ(hit.attr(1, hit_col - 1), 30);
}

TEST_P(SizedBrowse, BoxesAreCentredAndNotesOnTheLastRow) {
  path = dir + "/missing.txt";
  EXPECT_EQ(run(), BROWSE_NOT_FOUND);  // Esc answers the box
  // The "file not found" box: 14 characters.
  const screen_shot &box = before_key(0);
  int top = 9 + (rows() - 25) / 2, left = (cols() - 14) / 2;
  EXPECT_EQ(box.text(top, left, 1), "\xc9");
  EXPECT_EQ(box.text(top + 2, left + 1, 14), "file not found");
  EXPECT_EQ(box.text(top + 4, left + 17, 1), "\xbc");

  write_file(numbered_lines(3));
  keys({KC_UP});
  run();
  ASSERT_FALSE(backend.at_ticks.empty());
  EXPECT_EQ(backend.at_ticks.back().text(rows() - 1, 35, 11), "Top of File");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizedBrowse,
                         testing::Values(screen_size{24, 80}, screen_size{25, 80},
                                         screen_size{43, 132}),
                         size_name);

// A resize while browsing: the page is laid out for the new size from the
// same top line, the legend and line status follow, keys go on.
TEST_F(BrowseFixture, AResizeLaysThePageOutAgainFromTheSameLine) {
  write_file(numbered_lines(300));
  keys({KC_PGDN});  // top line 21
  next_tick += KEY_SPACING;
  backend.push_resize(43, 132, next_tick);
  keys({KC_DOWN});  // top line 22
  next_tick += KEY_SPACING;
  backend.push_resize(24, 80, next_tick);
  keys({KC_PGDN});  // top line 22 + 19
  run();
  auto expect_page = [](const screen_shot &s, int rows, int cols, int first) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    ASSERT_EQ(s.cells.rows(), rows);
    for (int r = 0; r < rows - 4; ++r) {
      std::string want = "line " + std::to_string(first + r);
      want.resize(static_cast<size_t>(cols - 3), ' ');
      EXPECT_EQ(s.text(r + 1, 2, cols - 3), want) << r;
    }
    EXPECT_EQ(s.text(rows - 3, 0, 1), "\xc0");
    EXPECT_EQ(s.text(rows - 3, cols - 1, 1), "\xd9");
    EXPECT_EQ(s.text(rows - 2, 0, 5), " \x18  \x19");
    EXPECT_EQ(s.text(rows - 1, 68, 11), status_for(first));
  };
  expect_page(before_key(1), 25, 80, 21);
  expect_page(before_key(2), 43, 132, 21);
  expect_page(before_key(3), 43, 132, 22);
  expect_page(before_key(4), 24, 80, 22);
  expect_page(before_key(5), 24, 80, 22 + 19);
  // Nothing of the larger screen stays below the smaller one's rows.
  EXPECT_EQ(before_key(4).cells.cols(), 80);
}

// The last page after a resize to more rows: the top line is pulled up so
// that the page is full.
TEST_F(BrowseFixture, AResizeAtTheEndFillsTheTallerPage) {
  write_file(numbered_lines(100));
  keys({KC_END});
  next_tick += KEY_SPACING;
  backend.push_resize(43, 132, next_tick);
  run();
  EXPECT_EQ(status_of(before_key(1)), status_for(80));
  const screen_shot &tall = before_key(2);
  EXPECT_EQ(tall.text(42, 68, 11), status_for(100 - 39 + 1));
  EXPECT_EQ(tall.text(39, 2, 8), "line 100");
}

}  // namespace
