// What the command line adds to a browse, on the in-memory backend: +N, -p
// (alone, with +N, with no hit), -a on a file of 40,000 lines, the keys of
// less beside the kit's own, and a new search that takes the earlier hit's
// highlight away.
#include "browse_fixture.h"

namespace {

constexpr uint8_t TEXT = 30, MARK = 113;
constexpr uint16_t CTRL_F = 0x2106, CTRL_B = 0x3002;

class BrowseOptionsScreenTest : public BrowseFixture {
 protected:
  // True when page row R shows the highlight exactly over positions
  // FROM..FROM+LENGTH-1.
  static bool marked(const screen_shot &shot, int r, int from, int length) {
    for (int i = 0; i < 77; ++i) {
      uint8_t want = i >= from && i < from + length ? MARK : TEXT;
      if (shot.attr(r + 1, 2 + i) != want) return false;
    }
    return true;
  }
  static std::string box_text(const screen_shot &shot, int length) {
    return shot.text(11, (80 - length) / 2 + 1, length);
  }
  // The numbered file with TEXT on the lines given.
  void write_with(int lines, std::initializer_list<std::pair<int, std::string>> special) {
    write_file(numbered_lines(lines, special));
  }
  static browse_settings at_line(int n, const char *pattern = nullptr) {
    browse_settings s;
    s.start_line = n;
    s.pattern = pattern;
    return s;
  }
};

TEST_F(BrowseOptionsScreenTest, StartLine) {
  const struct {
    int asked, top;
  } cases[] = {{1, 1}, {50, 50}, {80, 80}, {81, 80}, {5000, 80}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.asked);
    backend.at_keys.clear();
    write_file(numbered_lines(100));
    ASSERT_EQ(run(at_line(c.asked)), BROWSE_DONE);
    EXPECT_EQ(page_of(before_key(0)), numbered_page(c.top, 100 - c.top + 1 < 21 ? 100 - c.top + 1 : 21));
    EXPECT_EQ(status_of(before_key(0)), status_for(c.top));
  }
  // A short file: every line on the first page, whatever N.
  backend.at_keys.clear();
  write_file(numbered_lines(5));
  run(at_line(3));
  EXPECT_EQ(page_of(before_key(0)), numbered_page(1, 5));
}

TEST_F(BrowseOptionsScreenTest, PatternOpensAtItsFirstHitAndNGoesOn) {
  write_with(100, {{7, "a needle here"}, {40, "Needle and needle"}, {90, "needle"}});
  keys({KEY_N_LOWER, KEY_N_LOWER});
  run(at_line(0, "needle"));
  const screen_shot &first = before_key(0);
  EXPECT_EQ(status_of(first), status_for(1));
  EXPECT_TRUE(marked(first, 6, 2, 6));
  EXPECT_EQ(first.text(24, 1, 30), std::string(30, ' '));  // the search status is cleared
  const screen_shot &second = before_key(1);  // below the page: its line on top
  EXPECT_EQ(status_of(second), status_for(40));
  EXPECT_TRUE(marked(second, 0, 0, 6));
  EXPECT_TRUE(marked(before_key(2), 0, 11, 6));
}

TEST_F(BrowseOptionsScreenTest, PatternFromTheStartLine) {
  write_with(100, {{7, "needle"}, {60, "needle"}});
  run(at_line(30, "needle"));
  const screen_shot &shot = before_key(0);
  EXPECT_EQ(status_of(shot), status_for(60));
  EXPECT_TRUE(marked(shot, 0, 0, 6));
}

TEST_F(BrowseOptionsScreenTest, PatternWithoutAHitShowsTheNoteThenTheTop) {
  write_file(numbered_lines(100));
  keys({KC_ENTER});  // answers the box
  run(at_line(0, "nowhere  "));
  const screen_shot &box = before_key(0);
  EXPECT_EQ(box_text(box, 16), "String not found");
  EXPECT_EQ(box.text(24, 1, 25), std::string(25, ' '));  // no search status behind the box
  const screen_shot &after = before_key(1);
  EXPECT_EQ(page_of(after), numbered_page(1, 21));
  EXPECT_EQ(status_of(after), status_for(1));
  EXPECT_FALSE(after.cursor_visible);
}

TEST_F(BrowseOptionsScreenTest, AllLinesOfAFileOf40000) {
  write_file(numbered_lines(40000));
  keys({KC_END, 'g', '3', '9', '0', '0', '0', 'g'});
  browse_settings all;
  all.all_lines = true;
  run(all);
  EXPECT_EQ(page_of(before_key(0)), numbered_page(1, 21));  // no "File too big" box first
  EXPECT_EQ(before_key(0).key, KC_END);
  EXPECT_EQ(page_of(before_key(1)), numbered_page(39980, 21));
  EXPECT_EQ(status_of(before_key(1)), status_for(39980));
  EXPECT_EQ(page_of(last_before_esc()), numbered_page(39000, 21));
  EXPECT_EQ(line_count(), 40000);
  // Without -a: the first 15,000 lines and the box.
  backend.at_keys.clear();
  keys({KC_ENTER, KC_END});
  run();
  EXPECT_EQ(box_text(before_key(0), 55), "File too big, Only the first 15,000 lines are displayed");
  EXPECT_EQ(page_of(last_before_esc()), numbered_page(14980, 21));
}

TEST_F(BrowseOptionsScreenTest, KeysOfLess) {
  const struct {
    std::vector<uint16_t> keys;
    int top;
  } cases[] = {
      {{' '}, 21},         {{'f'}, 21},       {{0x3920 /* Space */}, 21}, {{' ', 'b'}, 1},
      {{'j'}, 2},          {{'e'}, 2},        {{KC_ENTER}, 2},            {{'j', 'j', 'k'}, 2},
      {{'j', 'y'}, 1},     {{'G'}, 80},       {{'>'}, 80},                {{'G', 'g'}, 1},
      {{'G', '<'}, 1},     {{'3', '5', 'g'}, 35}, {{'3', '5', 'G'}, 35},  {{'5', '0', '0', 'g'}, 80},
      {{'3', 'j', 'g'}, 1}, {{'0', 'g'}, 1},  {{'4', KC_DOWN, 'g'}, 1},   {{'x', 'J', 'K'}, 1},
      // half pages (d, u) and Ctrl-F, Ctrl-B
      {{'d'}, 11},         {{'d', 'd'}, 21},  {{'d', 'u'}, 1},            {{'u'}, 1},
      {{' ', 'u'}, 11},    {{'G', 'd'}, 80},  {{'G', 'u', 'd'}, 80},      {{'G', 'u', 'u'}, 60},
      {{'7', 'd'}, 11},    {{CTRL_F}, 21},    {{CTRL_F, CTRL_F}, 41},     {{CTRL_F, CTRL_B}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    backend.at_keys.clear();
    write_file(numbered_lines(100));
    for (uint16_t k : c.keys) keys({k});
    run();
    EXPECT_EQ(status_of(last_before_esc()), status_for(c.top));
  }
}

TEST_F(BrowseOptionsScreenTest, QEndsTheBrowse) {
  for (uint16_t q : {uint16_t{'q'}, uint16_t{'Q'}, uint16_t{0x1071}}) {
    backend.at_keys.clear();
    write_file(numbered_lines(10));
    keys({q, ' '});  // the space is never read
    EXPECT_EQ(browse_file(path.c_str()), BROWSE_DONE);
    EXPECT_EQ(backend.keys_left(), 1);
    backend = recording_backend();
    kit_attach(&backend);
    next_tick = 0;
  }
}

TEST_F(BrowseOptionsScreenTest, SlashSearchesAndSmallNGoesOn) {
  write_with(30, {{3, "fox"}, {9, "a fox"}});
  keys({'/'});
  type("fox");
  keys({KC_ENTER, 'n'});
  run();
  const screen_shot &entry = before_key(1);
  EXPECT_EQ(entry.text(1, 8, 13), "Search String");
  EXPECT_TRUE(marked(before_key(5), 2, 0, 3));
  EXPECT_TRUE(marked(last_before_esc(), 8, 2, 3));
  EXPECT_TRUE(marked(last_before_esc(), 2, 0, 0));
}

TEST_F(BrowseOptionsScreenTest, QuestionMarkSearchesBackward) {
  write_with(60, {{3, "fox"}, {9, "a fox"}, {50, "fox"}});
  keys({'G', '?'});
  type("fox");
  keys({KC_ENTER});
  keys({'?', KC_ESC});  // Esc in the box: the same text, on backward
  keys({'?', KC_ESC});
  keys({'?', KC_ESC});  // nothing above line 3
  keys({KC_ENTER});     // answers "String not found"
  run();
  const screen_shot &entry = before_key(2);
  EXPECT_EQ(entry.text(1, 8, 13), "Search String");
  const screen_shot &first = before_key(6);  // from the page's foot up: line 50
  EXPECT_EQ(status_of(first), status_for(40));
  EXPECT_TRUE(marked(first, 10, 0, 3));
  const screen_shot &second = before_key(8);  // line 9, off the page: on top
  EXPECT_EQ(status_of(second), status_for(9));
  EXPECT_TRUE(marked(second, 0, 2, 3));
  const screen_shot &third = before_key(10);
  EXPECT_EQ(status_of(third), status_for(3));
  EXPECT_TRUE(marked(third, 0, 0, 3));
  EXPECT_EQ(box_text(before_key(12), 16), "String not found");
  EXPECT_EQ(status_of(last_before_esc()), status_for(3));
  EXPECT_TRUE(marked(last_before_esc(), 0, 0, 3));
}

TEST_F(BrowseOptionsScreenTest, ANewSearchTakesTheEarlierHighlightAway) {
  write_with(30, {{3, "alpha"}, {9, "bravo"}, {12, "alpha"}});
  search_for("alpha");
  search_for("bravo");  // S: the alpha on row 2 loses its highlight
  keys({KC_DOWN});
  keys({'/'});
  type("alpha");  // after Down the bravo line stands on row 7
  keys({KC_ENTER});
  run();
  const screen_shot &bravo = before_key(14);
  EXPECT_TRUE(marked(bravo, 2, 0, 0));
  EXPECT_TRUE(marked(bravo, 8, 0, 5));
  const screen_shot &alpha = last_before_esc();
  EXPECT_TRUE(marked(alpha, 7, 0, 0));
  EXPECT_TRUE(marked(alpha, 1, 0, 5));  // line 3, from the top line 2
  EXPECT_EQ(status_of(alpha), status_for(2));
}

}  // namespace
