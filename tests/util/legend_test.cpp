// Key legend on the in-memory screen: the browser's legend row cell by cell,
// the colouring rules of a label, replacing and removing entries, and the
// group operations.
#include "ui/util/legend.h"

#include "ui/kit/backend.h"
#include "ui/kit/kit.h"
#include "ui/util/list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint8_t KEY = LEGEND_KEY_ATTR;      // 91
constexpr uint8_t LABEL = LEGEND_LABEL_ATTR;  // 81
constexpr uint8_t WINDOW_ATTR = 87;           // the browser's legend window
constexpr int LEGEND_TOP = 23;                // screen rows of that window
constexpr int LEGEND_BOTTOM = 24;

class LegendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_attach(&backend);
    legend_reset();
    list_init(&list);
  }
  void TearDown() override {
    list_clear(&list);
    kit_attach(nullptr);
  }
  // The browser's two-row legend window over the foot of the screen.
  window_handle open_legend_window() {
    return window_open(LEGEND_TOP, 0, LEGEND_BOTTOM, KIT_COLS - 1, BORDER_NONE, 0, WINDOW_ATTR);
  }
  // Characters of screen ROW from COL, COUNT of them.
  static std::string chars_at(int row, int col, int count) {
    std::string s;
    for (int i = 0; i < count; i++) s += static_cast<char>(kit_cell_at(row, col + i).ch);
    return s;
  }
  // Attributes of screen ROW from COL as a string of 'K' (91), 'L' (81),
  // 'W' (87) and '?' (anything else).
  static std::string attrs_at(int row, int col, int count) {
    std::string s;
    for (int i = 0; i < count; i++) {
      uint8_t a = kit_cell_at(row, col + i).attr;
      s += a == KEY ? 'K' : a == LABEL ? 'L' : a == WINDOW_ATTR ? 'W' : '?';
    }
    return s;
  }
  // True when screen ROW holds only blanks in ATTR from FIRST to LAST.
  static bool blank_row(int row, int first, int last, uint8_t attr) {
    for (int c = first; c <= last; c++) {
      kit_cell cell = kit_cell_at(row, c);
      if (cell.ch != ' ' || cell.attr != attr) return false;
    }
    return true;
  }
  std::string entry_labels() {
    std::string all;
    for (const list_node *n = list.first; n != nullptr; n = n->next) {
      const auto *e = static_cast<const legend_entry *>(n->data);
      all += std::string(e->label) + "/" + std::to_string(e->group) + " ";
    }
    return all;
  }

  memory_backend backend;
  record_list list;
};

// One label of the browser's row as its table gives it.
struct row_label {
  int first_column;
  const char *text;
  const char *attrs;  // K: 91, L: 81, one per character
};

TEST_F(LegendTest, BrowserLegendRowCellByCell) {
  const row_label labels[] = {
      {1, "\x18", "K"},
      {4, "\x19", "K"},
      {7, "\x1b", "K"},
      {10, "\x1a", "K"},
      {13, "[PgUp]", "KLLLLK"},
      {21, "[PgDn]", "KLLLLK"},
      {29, "[HOME]=TOP", "KKKKKKLLLL"},
      {41, "[END]=BOTTOM", "KKKKKLLLLLLL"},
      {55, "[S]=Search", "KKKLLLLLLL"},
      {67, "[N]=Next Hit", "KKKLLLLLLLLL"},
  };
  // Something on the screen beneath, so that blanks are seen to be drawn.
  window_open(0, 0, KIT_ROWS - 1, KIT_COLS - 1, BORDER_NONE, 0, 0x1E);
  window_print_at(LEGEND_TOP, 0, 0x1E, std::string(KIT_COLS, 'x').c_str());
  window_print_at(LEGEND_BOTTOM, 0, 0x1E, std::string(KIT_COLS, 'y').c_str());
  ASSERT_NE(open_legend_window(), 0);

  legend_register_browser_keys(&list);
  legend_draw_group(&list, 1);

  std::string chars(KIT_COLS, ' '), attrs(KIT_COLS, 'W');
  for (const auto &l : labels) {
    std::string text = l.text;
    chars.replace(l.first_column, text.size(), text);
    attrs.replace(l.first_column, text.size(), l.attrs);
  }
  EXPECT_EQ(chars_at(LEGEND_TOP, 0, KIT_COLS), chars);
  EXPECT_EQ(attrs_at(LEGEND_TOP, 0, KIT_COLS), attrs);
  // The columns between labels, as the table lists them.
  for (int c : {0, 2, 3, 5, 6, 8, 9, 11, 12, 19, 20, 27, 28, 39, 40, 53, 54, 65, 66, 79}) {
    EXPECT_TRUE(blank_row(LEGEND_TOP, c, c, WINDOW_ATTR)) << "column " << c;
  }
  EXPECT_TRUE(blank_row(LEGEND_BOTTOM, 0, KIT_COLS - 1, WINDOW_ATTR));

  // The entries: ten, in order, all in group 1, with their key codes.
  const uint16_t keys[] = {0x4800, 0x5000, 0x4B00, 0x4D00, 0x4900,
                           0x5100, 0x4700, 0x4F00, 0x1F53, 0x314E};
  ASSERT_EQ(list_count(&list), 10);
  for (uint16_t i = 0; i < 10; i++) {
    const auto *e = static_cast<const legend_entry *>(list_nth(&list, i + 1));
    EXPECT_EQ(e->key, keys[i]) << i;
    EXPECT_EQ(e->group, 1) << i;
    EXPECT_STREQ(e->label, labels[i].text);
  }
}

struct label_case {
  const char *name;
  const char *label;
  const char *attrs;
};

TEST_F(LegendTest, LabelColouring) {
  const label_case cases[] = {
      {"leading =", "=abc", "LLLL"},
      {"two =", "ab=c=d", "KKLLLL"},
      {"brackets without =", "x[ab]y", "LKLLKL"},
      {"arrows without =", "\x18z\x19\x1a\x1b", "KLKKK"},
      {"plain", "Esc", "LLL"},
  };
  ASSERT_NE(open_legend_window(), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    window_clear(WINDOW_ATTR);
    std::string text = c.label;
    EXPECT_EQ(legend_draw_label(c.label, 5), 5 + text.size() + 2);
    EXPECT_EQ(chars_at(LEGEND_TOP, 5, static_cast<int>(text.size())), text);
    EXPECT_EQ(attrs_at(LEGEND_TOP, 5, static_cast<int>(text.size())), c.attrs);
    EXPECT_TRUE(blank_row(LEGEND_TOP, 0, 4, WINDOW_ATTR));
    EXPECT_TRUE(blank_row(LEGEND_TOP, 5 + static_cast<int>(text.size()), KIT_COLS - 1, WINDOW_ATTR));
  }
}

TEST_F(LegendTest, LabelPastTheRightEdgeIsCut) {
  // A narrow window at screen columns 10-19 with something beside it.
  ASSERT_NE(window_open(5, 10, 5, 19, BORDER_NONE, 0, WINDOW_ATTR), 0);
  EXPECT_EQ(legend_draw_label("[ABCD]", 6), 14);
  EXPECT_EQ(chars_at(5, 16, 4), "[ABC");
  EXPECT_EQ(attrs_at(5, 16, 4), "KLLL");
  EXPECT_EQ(legend_draw_label("[K]=Long text", 7), 22);
  EXPECT_EQ(chars_at(5, 17, 3), "[K]");
  EXPECT_EQ(kit_cell_at(5, 20).attr, 7);  // beyond the window: untouched
  EXPECT_EQ(kit_cell_at(5, 20).ch, ' ');
}

TEST_F(LegendTest, SetReplacesWithinAGroupAndAddsAcrossGroups) {
  legend_register_browser_keys(&list);
  legend_set(KC_PGUP, "[Up]", &list, 1);
  ASSERT_EQ(list_count(&list), 10);
  EXPECT_STREQ(static_cast<legend_entry *>(list_nth(&list, 5))->label, "[Up]");
  legend_set(KC_PGUP, "[PgUp]", &list, 2);
  ASSERT_EQ(list_count(&list), 11);
  const auto *added = static_cast<legend_entry *>(list_nth(&list, 11));
  EXPECT_EQ(added->key, KC_PGUP);
  EXPECT_EQ(added->group, 2);

  // Drawn, the replaced label stands in the old place and moves what follows.
  ASSERT_NE(open_legend_window(), 0);
  legend_draw_group(&list, 1);
  EXPECT_EQ(chars_at(LEGEND_TOP, 13, 12), "[Up]  [PgDn]");
  legend_draw_group(&list, 2);
  EXPECT_EQ(chars_at(LEGEND_TOP, 0, 9), " [PgUp]  ");
  EXPECT_TRUE(blank_row(LEGEND_TOP, 7, KIT_COLS - 1, WINDOW_ATTR));
}

TEST_F(LegendTest, EmptyGroupLeavesTheWindowBlank) {
  legend_register_browser_keys(&list);
  ASSERT_NE(open_legend_window(), 0);
  legend_draw_group(&list, 1);
  legend_draw_group(&list, 3);
  EXPECT_TRUE(blank_row(LEGEND_TOP, 0, KIT_COLS - 1, WINDOW_ATTR));
  EXPECT_TRUE(blank_row(LEGEND_BOTTOM, 0, KIT_COLS - 1, WINDOW_ATTR));
  record_list empty;
  list_init(&empty);
  window_print_at(1, 0, KEY, "status");
  legend_draw_group(&empty, 1);
  EXPECT_TRUE(blank_row(LEGEND_BOTTOM, 0, KIT_COLS - 1, WINDOW_ATTR));
}

TEST_F(LegendTest, RemoveTakesTheFirstEntryOfTheKeyOnly) {
  legend_set(KC_F1, "[F1]=Help", &list, 2);
  legend_set(KC_HOME, "[HOME]", &list, 1);
  legend_set(KC_F1, "[F1]=Hilfe", &list, 1);
  EXPECT_EQ(legend_has_key(KC_F1, &list), 1);
  legend_remove(KC_F1, &list);
  EXPECT_EQ(entry_labels(), "[HOME]/1 [F1]=Hilfe/1 ");
  EXPECT_EQ(legend_has_key(KC_F1, &list), 1);
  legend_remove(KC_F1, &list);
  EXPECT_EQ(legend_has_key(KC_F1, &list), 0);
  legend_remove(KC_F1, &list);  // none left: nothing happens
  EXPECT_EQ(entry_labels(), "[HOME]/1 ");
  EXPECT_EQ(legend_has_key(KC_END, &list), 0);
}

TEST_F(LegendTest, GroupsCycleThroughTheTargetWindow) {
  legend_set(KC_F1, "[F1]one", &list, 1);
  legend_set(KC_F1, "[F1]two", &list, 2);
  legend_set(KC_F1, "[F1]three", &list, 3);
  window_handle legend_window = open_legend_window();
  window_handle view = window_open(1, 1, 20, 78, BORDER_SINGLE, 7, 0x17);
  ASSERT_NE(view, 0);
  legend_set_window(legend_window);

  uint8_t current = 0, highest = 0;
  legend_first_group(&list, current, highest);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(highest, 3);
  EXPECT_EQ(chars_at(LEGEND_TOP, 1, 7), "[F1]one");
  EXPECT_EQ(window_active(), view);  // the active window is given back

  const char *shown[] = {"[F1]two  ", "[F1]three", "[F1]one  "};
  for (const char *expected : shown) {
    legend_next_group(&list, current, highest);
    EXPECT_EQ(chars_at(LEGEND_TOP, 1, 9), expected);
    EXPECT_EQ(window_active(), view);
  }
  EXPECT_EQ(current, 1);  // from the highest group back to 1

  EXPECT_EQ(legend_select_group(3, current), 3);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(chars_at(LEGEND_TOP, 1, 7), "[F1]one");  // nothing drawn
}

TEST_F(LegendTest, FirstGroupOfAnEmptyListIsOne) {
  uint8_t current = 7, highest = 7;
  ASSERT_NE(open_legend_window(), 0);
  legend_first_group(&list, current, highest);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(highest, 1);
}

TEST_F(LegendTest, NextGroupAfterTheLastPossibleGroupIsOne) {
  legend_set(KC_F1, "[F1]", &list, 255);
  uint8_t current = 255, highest = 255;
  ASSERT_NE(open_legend_window(), 0);
  legend_next_group(&list, current, highest);
  EXPECT_EQ(current, 1);
}

TEST_F(LegendTest, WithoutATargetTheActiveWindowIsDrawn) {
  legend_set(KC_F1, "[F1]", &list, 1);
  window_handle legend_window = open_legend_window();
  ASSERT_NE(legend_window, 0);
  legend_show_group(&list, 1);
  EXPECT_EQ(chars_at(LEGEND_TOP, 1, 4), "[F1]");
  EXPECT_EQ(window_active(), legend_window);
}

}  // namespace
