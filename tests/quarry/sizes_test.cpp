// The search screen on screens of other sizes than 80x25 and across
// resizes: the layout's numbers, the list and preview as tall and wide as
// their windows, paging by the list's rows, the document view as large as
// the screen, and the screen laid out again after a resize here or while a
// document is open.
#include "quarry_fixture.h"

#include <string>

namespace {

// The document numbers of the list rows of layout L, top to bottom (the
// fixture's listed() reads the first design's rows).
std::vector<int> listed_in(const screen_shot &s, const quarry_layout &l) {
  std::vector<int> numbers;
  for (int r = 0; r < l.list_rows; r++) {
    std::string row = s.text(l.list_top + 1 + r, 1, l.inside_cols);
    if (row.find_first_not_of(' ') == std::string::npos) break;
    numbers.push_back(std::atoi(row.c_str()));
  }
  return numbers;
}

// Forty documents "Title N" / "harbour line N", and one long title.
std::vector<std::pair<std::string, std::string>> forty_documents() {
  std::string text;
  for (int i = 1; i <= 40; ++i) {
    std::string title = i == 1 ? "Title 1 " + std::string(120, 'w') + "END" : "Title " + std::to_string(i);
    text += title + "\nharbour line " + std::to_string(i) + "\n###\n";
  }
  return {{"harbour.txt", text}};
}

TEST(quarry_layout, numbers_at_each_size) {
  struct {
    int rows, cols;
    int list_bottom, list_rows, preview_top, preview_rows, legend_top;
  } cases[] = {
      {25, 80, 15, 11, 16, 5, 23},    // the first design's
      {24, 80, 14, 10, 15, 5, 22},    // a row fewer for the list
      {43, 132, 27, 23, 28, 11, 41},  // 18 more: 12 to the list, 6 to the preview
      {26, 80, 16, 12, 17, 5, 24},
      {28, 80, 17, 13, 18, 6, 26},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    quarry_layout l = quarry_layout_for(c.rows, c.cols);
    EXPECT_EQ(l.list_top, 3);
    EXPECT_EQ(l.list_bottom, c.list_bottom);
    EXPECT_EQ(l.list_rows, c.list_rows);
    EXPECT_EQ(l.preview_top, c.preview_top);
    EXPECT_EQ(l.preview_rows, c.preview_rows);
    EXPECT_EQ(l.preview_bottom, c.legend_top - 1);
    EXPECT_EQ(l.legend_top, c.legend_top);
    EXPECT_EQ(l.legend_bottom, c.rows - 1);
    EXPECT_EQ(l.inside_cols, c.cols - 2);
  }
}

struct screen_size {
  int rows, cols;
};

class sized_screen : public QuarryFixture, public testing::WithParamInterface<screen_size> {
 protected:
  void SetUp() override {
    backend.set_size(GetParam().rows, GetParam().cols);
    QuarryFixture::SetUp();
    build(forty_documents());
  }
  quarry_layout layout() const { return quarry_layout_for(GetParam().rows, GetParam().cols); }
  std::string row_of(const screen_shot &s, int screen_row) const {
    return trimmed(s.text(screen_row, 1, layout().inside_cols));
  }
};

TEST_P(sized_screen, windows_span_the_screen) {
  keys({QUARRY_KEY_CTRL_O});  // document order: document 1 first
  run("harbour");
  const quarry_layout l = layout();
  const screen_shot &s = last();
  ASSERT_EQ(s.cells.rows(), l.rows);
  ASSERT_EQ(s.cells.cols(), l.cols);
  for (int top : {0, l.list_top, l.preview_top}) {
    EXPECT_EQ(s.text(top, 0, 1), "\xda") << top;
    EXPECT_EQ(s.text(top, l.cols - 1, 1), "\xbf") << top;
  }
  EXPECT_EQ(s.text(l.list_top, 0, 13), "\xda\xc4 Documents ");
  EXPECT_EQ(s.text(l.preview_top, 0, 11), "\xda\xc4 Preview ");
  EXPECT_EQ(s.text(l.preview_bottom, 0, 1), "\xc0");
  EXPECT_EQ(s.text(l.legend_top, 0, 10), " \x18  \x19  [Pg");
  EXPECT_TRUE(s.attrs_are(l.legend_bottom, 0, l.cols - 1, QUARRY_LEGEND_ATTR));
  // The counts at the left of the status row, the mode ending in its last
  // column but one.
  EXPECT_EQ(trimmed(s.text(l.legend_bottom, 1, 30)).substr(0, 23), "40 documents, 40 hits, ");
  EXPECT_EQ(s.text(l.legend_bottom, l.cols - 20, 19), "AND, document order");
  // Every list row holds a document; the long title runs to the border.
  int shown = 0;
  for (int r = 0; r < l.list_rows; ++r)
    if (!row_of(s, l.list_top + 1 + r).empty()) ++shown;
  EXPECT_EQ(shown, l.list_rows);
  EXPECT_EQ(s.text(l.list_top + 1, 1, 1), " ");
  std::string first = s.text(l.list_top + 1, 1, l.inside_cols);
  EXPECT_EQ(trimmed(first.substr(0, 44)), "1  harbour.txt            1  Title 1 ww") << first;
  EXPECT_EQ(first.find_last_not_of(' '), static_cast<size_t>(l.inside_cols - 1));  // no room left
  bool hit_line_shown = false;  // (with the lines around it on a taller preview)
  for (int r = 0; r < l.preview_rows; ++r)
    hit_line_shown = hit_line_shown || row_of(s, l.preview_top + 1 + r).find("  harbour line ") != std::string::npos;
  EXPECT_TRUE(hit_line_shown);
}

TEST_P(sized_screen, page_keys_move_by_the_lists_rows) {
  keys({KC_PGDN, KC_PGDN, KC_PGUP});
  run("harbour");
  const quarry_layout l = layout();
  auto current_row = [&](const screen_shot &s) {
    for (int r = 0; r < l.list_rows; ++r)
      if (s.attr(l.list_top + 1 + r, 2) == QUARRY_CURRENT_ATTR) return r;
    return -1;
  };
  // The list is in relevance order; what matters is where the current row
  // stands and which documents the list holds.
  EXPECT_EQ(current_row(before_key(0)), 0);
  EXPECT_EQ(current_row(before_key(1)), l.list_rows - 1);  // a list's rows down, scrolled by one
  EXPECT_EQ(listed_in(before_key(1), l).size(), static_cast<size_t>(l.list_rows));
  EXPECT_EQ(listed_in(before_key(1), l).front(), listed_in(before_key(0), l).at(1));
  EXPECT_EQ(current_row(before_key(2)), l.list_rows - 1);  // the last document
  EXPECT_EQ(listed_in(before_key(2), l).size(), static_cast<size_t>(l.list_rows));
  EXPECT_EQ(current_row(before_key(3)), 0);  // a list's rows up: the top row
}

TEST_P(sized_screen, the_document_view_takes_the_screen) {
  keys({KC_ENTER, KC_ESC});
  run("harbour");
  const quarry_layout l = layout();
  const screen_shot &open = before_key(1);
  EXPECT_EQ(open.text(0, 0, 1), "\xda");
  EXPECT_EQ(open.text(0, l.cols - 1, 1), "\xbf");
  EXPECT_EQ(open.text(l.rows - 3, 0, 1), "\xc0");
  EXPECT_EQ(open.text(l.rows - 2, 0, 8), " \x18  \x19  \x1b");
  EXPECT_EQ(trimmed(open.text(l.rows - 1, 1, 20)), "Hit 1 of 1");
  EXPECT_EQ(open.text(l.rows - 1, 68, 6), "Line: ");
}

INSTANTIATE_TEST_SUITE_P(sizes, sized_screen,
                         testing::Values(screen_size{24, 80}, screen_size{25, 80},
                                         screen_size{43, 132}),
                         [](const testing::TestParamInfo<screen_size> &info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

// The preview of one text with hits on lines 5, 6 and 14 of 40: the
// first design's five rows show the hit lines alone, a taller preview the
// lines around them as grep -C2 does, "--" between groups apart.
class preview_context : public QuarryFixture {};

TEST_F(preview_context, rows_around_the_hits_on_a_taller_preview) {
  std::string text;
  for (int k = 1; k <= 40; ++k)
    text += (k == 5 || k == 6 || k == 14 ? "harbour " : "line ") + std::to_string(k) + "\n";
  const struct {
    int rows, cols;
    std::vector<std::string> preview;  // the preview's rows, blanks at the end dropped
  } cases[] = {
      {25, 80, {"     5  harbour 5", "     6  harbour 6", "    14  harbour 14", "", ""}},
      {43, 132,
       {"     3  line 3", "     4  line 4", "     5  harbour 5", "     6  harbour 6",
        "     7  line 7", "     8  line 8", "    --", "    12  line 12", "    13  line 13",
        "    14  harbour 14", "    15  line 15"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    backend.set_size(c.rows, c.cols);
    kit_attach(&backend);
    backend.at_keys.clear();
    build({{"port.txt", text}});
    run("harbour");
    const quarry_layout l = quarry_layout_for(c.rows, c.cols);
    ASSERT_EQ(static_cast<size_t>(l.preview_rows), c.preview.size());
    const screen_shot &s = last();
    for (int r = 0; r < l.preview_rows; ++r) {
      const int row = l.preview_top + 1 + r;
      std::string shown = s.text(row, 1, l.inside_cols);
      shown.erase(shown.find_last_not_of(' ') + 1);
      EXPECT_EQ(shown, c.preview[static_cast<size_t>(r)]) << r;
      // Only the hits are marked; line numbers and the separator in the
      // numbers' colour.
      bool hit_line = c.preview[static_cast<size_t>(r)].find("harbour") != std::string::npos;
      EXPECT_EQ(s.attr(row, 9), hit_line ? QUARRY_MARK_ATTR : QUARRY_TEXT_ATTR) << r;
      if (!c.preview[static_cast<size_t>(r)].empty()) {
        EXPECT_EQ(s.attr(row, 6), QUARRY_NUMBER_ATTR) << r;
      }
    }
    index_close(index);
  }
}

class resized_screen : public QuarryFixture {
 protected:
  void SetUp() override {
    QuarryFixture::SetUp();
    build(forty_documents());
  }
  void resize(int rows, int cols) {
    next_tick += KEY_SPACING;
    backend.push_resize(rows, cols, next_tick);
  }
};

TEST_F(resized_screen, the_list_is_laid_out_again_and_keeps_its_current_row) {
  keys({KC_DOWN, KC_DOWN});
  resize(43, 132);
  resize(24, 80);
  keys({KC_PGDN});
  run("harbour");
  const screen_shot &at_25 = before_key(2);
  const screen_shot &at_43 = before_key(3);
  const screen_shot &at_24 = before_key(4);
  quarry_layout tall = quarry_layout_for(43, 132), low = quarry_layout_for(24, 80);
  ASSERT_EQ(at_43.cells.cols(), 132);
  EXPECT_EQ(at_43.text(tall.list_top, 0, 13), "\xda\xc4 Documents ");
  EXPECT_EQ(at_43.text(tall.preview_top, 0, 11), "\xda\xc4 Preview ");
  EXPECT_EQ(at_43.text(0, 131, 1), "\xbf");
  EXPECT_EQ(at_43.text(1, 0, 16), "\xb3 Words: harbour");  // the field drawn again
  EXPECT_EQ(at_43.text(tall.legend_top, 0, 10), " \x18  \x19  [Pg");
  // The same documents at the top, the same current row (the third).
  std::vector<int> before = listed(at_25), after = listed_in(at_43, tall);
  ASSERT_EQ(after.size(), static_cast<size_t>(tall.list_rows));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  EXPECT_EQ(at_43.attr(tall.list_top + 3, 2), QUARRY_CURRENT_ATTR);
  EXPECT_EQ(trimmed(at_43.text(tall.legend_bottom, 1, 30)).substr(0, 12), "40 documents");

  ASSERT_EQ(at_24.cells.rows(), 24);
  EXPECT_EQ(at_24.text(low.preview_top, 0, 11), "\xda\xc4 Preview ");
  EXPECT_EQ(listed_in(at_24, low).size(), static_cast<size_t>(low.list_rows));
  EXPECT_EQ(at_24.attr(low.list_top + 3, 2), QUARRY_CURRENT_ATTR);
  // The cursor is back in the field at the end of the text.
  EXPECT_EQ(backend.cursor_row, 1);
}

TEST_F(resized_screen, a_resize_in_the_document_view_reaches_the_list) {
  keys({KC_ENTER});
  resize(43, 132);
  keys({KC_ESC});
  run("harbour");
  const screen_shot &open = before_key(2);
  ASSERT_EQ(open.cells.rows(), 43);
  EXPECT_EQ(open.text(40, 0, 1), "\xc0");
  EXPECT_EQ(open.text(41, 0, 8), " \x18  \x19  \x1b");
  EXPECT_EQ(open.text(42, 68, 6), "Line: ");
  EXPECT_EQ(trimmed(open.text(42, 1, 20)), "Hit 1 of 1");
  const screen_shot &back = before_key(3);
  quarry_layout tall = quarry_layout_for(43, 132);
  EXPECT_EQ(back.text(tall.list_top, 0, 13), "\xda\xc4 Documents ");
  EXPECT_EQ(back.text(tall.preview_bottom, 0, 1), "\xc0");
  EXPECT_EQ(listed_in(back, tall).size(), static_cast<size_t>(tall.list_rows));
}

}  // namespace
