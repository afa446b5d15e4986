// The view as a second program uses it, on the in-memory backend: a page
// window of its own and no legend, a document opened at a line or an
// offset, a search for several words stepped through forwards and back,
// words highlighted wherever they show, and a second file opened after the
// first. No key is read except by the boxes.
#include "browser/view.h"

#include "browse_fixture.h"
#include "browser/line_index.h"
#include "browser/paging.h"

namespace {

constexpr uint8_t MARK = 113;  // blue on light grey

class ViewTest : public BrowseFixture {
 protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    view_set_options({});
    legend_window = window_open(23, 0, 24, 79, BORDER_NONE, 0, 87);
    page = view_open_page_window();
    ASSERT_NE(page, 0);
  }
  void TearDown() override {
    view_close();
    view_attach({0, 0, 0});
    page_set_marks(nullptr, 0);
    BrowseFixture::TearDown();
  }
  // The file of NUMBERED lines with TEXT on the lines given.
  std::string open_with(int lines, std::initializer_list<std::pair<int, std::string>> special) {
    std::string bytes = numbered_lines(lines, special);
    write_file(bytes);
    EXPECT_EQ(view_open(path.c_str()), VIEW_OPENED);
    view_attach({page, legend_window, 0});
    return bytes;
  }
  // The positions of page row R shown in the highlight, as "from-to" spans.
  static std::string marks_on(int r) {
    std::string out;
    for (int i = 0; i < 77;) {
      if (kit_cell_at(r + 1, 2 + i).attr != MARK) {
        ++i;
        continue;
      }
      int from = i;
      while (i < 77 && kit_cell_at(r + 1, 2 + i).attr == MARK) ++i;
      out += (out.empty() ? "" : " ") + std::to_string(from) + "-" + std::to_string(i - 1);
    }
    return out;
  }
  static std::string row_text(int r) {
    std::string out;
    for (int c = 2; c < 79; ++c) out += static_cast<char>(kit_cell_at(r + 1, c).ch);
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }
  static std::string status() {
    std::string out;
    for (int c = 68; c < 79; ++c) out += static_cast<char>(kit_cell_at(24, c).ch);
    return out;
  }

  window_handle legend_window = 0, page = 0;
};

TEST_F(ViewTest, ShowsFromALineClampedToTheLastPage) {
  open_with(100, {});
  const struct {
    int asked, top;
  } cases[] = {{1, 1}, {40, 40}, {80, 80}, {81, 80}, {1000, 80}, {0, 1}, {-5, 1}};
  for (const auto &c : cases) {
    view_show_line(c.asked);
    EXPECT_EQ(view_top_line_number(), c.top) << c.asked;
    EXPECT_EQ(row_text(0), "line " + std::to_string(c.top)) << c.asked;
    EXPECT_EQ(status(), status_for(c.top)) << c.asked;
  }
  EXPECT_EQ(backend.keys_left(), 0);  // nothing read
}

TEST_F(ViewTest, ShowsTheLineOfAnOffset) {
  std::string bytes = open_with(60, {});
  view_show_offset(static_cast<int64_t>(bytes.find("line 33\n") + 3));
  EXPECT_EQ(view_top_line_number(), 33);
  view_show_offset(0);
  EXPECT_EQ(view_top_line_number(), 1);
}

TEST_F(ViewTest, StepsThroughTheHitsOfSeveralWordsBothWays) {
  open_with(80, {{3, "alpha and bravo"}, {30, "a bravo here"}, {31, "ALPHA"}, {70, "bravo alpha"}});
  view_show_line(1);
  const char *words[] = {"alpha", "bravo"};
  view_search_words(words, 2, 0);
  EXPECT_EQ(marks_on(2), "0-4");
  view_next_hit();
  EXPECT_EQ(marks_on(2), "10-14");
  view_next_hit();  // below the page: its line on top
  EXPECT_EQ(view_top_line_number(), 30);
  EXPECT_EQ(marks_on(0), "2-6");
  view_next_hit();
  EXPECT_EQ(marks_on(0), "");
  EXPECT_EQ(marks_on(1), "0-4");
  view_previous_hit();  // back on the row above, the later one goes
  EXPECT_EQ(marks_on(0), "2-6");
  EXPECT_EQ(marks_on(1), "");
  view_previous_hit();  // above the page: its line on top
  EXPECT_EQ(view_top_line_number(), 3);
  EXPECT_EQ(marks_on(0), "10-14");
  view_previous_hit();
  EXPECT_EQ(marks_on(0), "0-4");
  // Nothing before the first hit: the box, and the hit stays.
  backend.push_key(KC_ENTER, backend.now() + 1);
  view_previous_hit();
  EXPECT_EQ(backend.keys_left(), 0);
  EXPECT_EQ(marks_on(0), "0-4");
  view_next_hit();
  EXPECT_EQ(marks_on(0), "10-14");
}

TEST_F(ViewTest, PreviousHitAfterAMoveStartsAtTheBottomOfThePage) {
  open_with(80, {{5, "needle"}, {12, "a needle and a needle"}, {40, "needle"}});
  view_show_line(1);
  view_search("needle", 0);
  EXPECT_EQ(marks_on(4), "0-5");
  view_move(VIEW_LINE_DOWN);  // the page moved: P looks from its bottom line up
  view_previous_hit();
  EXPECT_EQ(view_top_line_number(), 2);
  EXPECT_EQ(marks_on(10), "15-20");
}

TEST_F(ViewTest, SearchFromALineAndNotFound) {
  open_with(80, {{5, "needle"}, {50, "needle"}});
  view_show_line(1);
  view_search("needle", 20);  // from line 20: line 5 is passed
  EXPECT_EQ(view_top_line_number(), 50);
  EXPECT_EQ(marks_on(0), "0-5");
  backend.push_key(KC_ENTER, backend.now() + 1);
  view_search("nothing", 0);
  EXPECT_EQ(backend.keys_left(), 0);  // the box took its key
  EXPECT_EQ(view_top_line_number(), 50);
}

TEST_F(ViewTest, HighlightsSeveralWordsOnEveryRowDrawn) {
  open_with(60, {{2, "Cat and dog, cat"}, {25, "dog"}});
  const char *words[] = {"cat", "DOG", ""};
  view_highlight(words, 3);
  view_show_line(1);
  EXPECT_EQ(marks_on(1), "0-2 8-10 13-15");
  EXPECT_EQ(marks_on(0), "");
  view_move(VIEW_LINE_DOWN);  // the new line at the foot is marked too
  view_move(VIEW_LINE_DOWN);
  view_move(VIEW_LINE_DOWN);
  view_move(VIEW_LINE_DOWN);
  EXPECT_EQ(marks_on(20), "0-2");
  // The search's hit stands over them; N's step leaves the words marked.
  view_show_line(1);
  view_search("and", 0);
  EXPECT_EQ(marks_on(1), "0-2 4-6 8-10 13-15");
  view_highlight(nullptr, 0);
  view_show_line(1);
  EXPECT_EQ(marks_on(1), "");
}

TEST_F(ViewTest, OpensAnotherFileAfterTheFirst) {
  open_with(30, {{10, "needle"}});
  view_show_line(1);
  view_search("needle", 0);
  view_close();
  EXPECT_FALSE(view_is_open());
  open_with(5, {});
  EXPECT_STREQ(search_target(), "");  // the search starts afresh
  view_show_line(1);
  EXPECT_EQ(view_line_count(), 5);
  EXPECT_EQ(row_text(4), "line 5");
  EXPECT_EQ(row_text(5), "");
  EXPECT_EQ(view_open((dir + "/missing").c_str()), VIEW_MISSING);
  EXPECT_FALSE(view_is_open());
}

// Spans of bytes (a document's hits as an index knows them) marked
// wherever they show, after paging and shifting too, and brought onto the
// page one by one; nothing else of the text is marked.
TEST_F(ViewTest, MarksSpansOfBytesWhereverTheyShow) {
  std::string long_line = std::string(100, 'x') + "far";
  std::string bytes = open_with(60, {{3, "one two three"}, {40, "two again two"}, {45, long_line}});
  int64_t line3 = static_cast<int64_t>(bytes.find("one two"));
  int64_t line40 = static_cast<int64_t>(bytes.find("two again"));
  int64_t line45 = static_cast<int64_t>(bytes.find(long_line));
  // The second "two" of line 40 is not a hit: only the spans count.
  view_span spans[] = {{line3 + 4, 3}, {line40, 3}, {line45 + 100, 3}};
  view_mark_spans(spans, 3);
  view_show_line(1);
  EXPECT_EQ(marks_on(2), "4-6");
  EXPECT_EQ(marks_on(0), "");
  EXPECT_TRUE(view_key(KC_PGDN));  // lines 21-41
  EXPECT_EQ(marks_on(19), "0-2");
  EXPECT_TRUE(view_key(KC_UP));  // one row down the page: the new top row is drawn
  EXPECT_EQ(marks_on(20), "0-2");
  view_show_span(spans[2]);  // below the page, past the right edge
  EXPECT_EQ(view_top_line_number(), 40);
  EXPECT_EQ(marks_on(5), "68-70");  // shifted by 32
  EXPECT_EQ(marks_on(0), "");       // line 40's span lies left of the shift
  view_show_span(spans[1]);         // on the page: the shift comes back to 0
  EXPECT_EQ(view_top_line_number(), 40);
  EXPECT_EQ(marks_on(0), "0-2");
  view_show_span(spans[0]);
  EXPECT_EQ(view_top_line_number(), 3);
  EXPECT_EQ(marks_on(0), "4-6");
  view_mark_spans(nullptr, 0);
  view_show_line(3);
  EXPECT_EQ(marks_on(0), "");
}

TEST_F(ViewTest, KeysAsBrowseGivesThem) {
  open_with(60, {{2, "needle"}});
  view_show_line(1);
  EXPECT_TRUE(view_key(0x5000));  // Down
  EXPECT_EQ(view_top_line_number(), 2);
  EXPECT_TRUE(view_key(KC_HOME));
  EXPECT_EQ(view_top_line_number(), 1);
  type("needle");
  keys({KC_ENTER});
  EXPECT_TRUE(view_key(KEY_S_LOWER));  // s asks for the text
  EXPECT_EQ(marks_on(1), "0-5");
  EXPECT_FALSE(view_key(KC_ESC));
  EXPECT_FALSE(view_key(KC_TAB));
  EXPECT_FALSE(view_key(0x1071));  // q
}

}  // namespace
