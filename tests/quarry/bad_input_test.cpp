// The search screen's rows of the bad-input table that need a large index:
// a prefix that matches 10,000 words, and an index of 65,535 documents
// (the most a build numbers) listed to its last document.
#include "quarry_fixture.h"

namespace {

class large_index : public QuarryFixture {};

TEST_F(large_index, prefix_of_ten_thousand_words) {
  // 100 documents of 100 distinct words each, all starting with "pre".
  std::string text;
  for (int d = 0; d < 100; d++) {
    if (d > 0) text += "###\n";
    text += "Document " + std::to_string(d) + "\n";
    for (int w = 0; w < 100; w++) text += "pre" + std::to_string(d * 100 + w + 100000) + " ";
    text += "\n";
  }
  build({{"many.txt", text}});
  type("pre");
  keys({QUARRY_KEY_CTRL_O, KC_END});
  run();
  EXPECT_EQ(status(before_key(3)).substr(0, 27), "100 documents, 10000 hits, ");
  EXPECT_EQ(listed(before_key(4)).front(), 1);
  EXPECT_EQ(listed(before_key(5)).back(), 100);
  EXPECT_EQ(search.entries.size(), 10000u);
}

TEST_F(large_index, sixty_five_thousand_five_hundred_and_thirty_five_documents) {
  // Seven files of at most 10,000 documents, one a line (each file stays
  // within the lines the view indexes).
  std::vector<std::pair<std::string, std::string>> texts;
  int made = 0;
  for (int f = 0; made < 65535; f++) {
    std::string text = "first words\n";
    made++;
    for (int d = 1; d < 10000 && made < 65535; d++, made++) text += "### beta\n";
    texts.push_back({"part" + std::to_string(f) + ".txt", text});
  }
  build(texts);
  keys({QUARRY_KEY_CTRL_O, KC_END, KC_ENTER, KC_ESC});
  run("beta");
  EXPECT_EQ(status(before_key(1)).substr(0, 29), "65528 documents, 65528 hits, ");
  const screen_shot &end = before_key(2);
  EXPECT_EQ(list_row(end, QUARRY_LIST_ROWS - 1).substr(0, 16), "65535  part6.txt");
  EXPECT_TRUE(end.attrs_are(QUARRY_LIST_TOP + QUARRY_LIST_ROWS, 1, 78, QUARRY_CURRENT_ATTR));
  // The last document opens at its own start, its one hit marked.
  const screen_shot &open = before_key(3);
  EXPECT_EQ(open.text(24, 1, 10), "Hit 1 of 1");
}

// A document whose hit lies past line 15,000 of its file opens there (the
// hit a third of the way down the page): the view indexes every line for
// quarry.
TEST_F(large_index, a_hit_past_line_fifteen_thousand) {
  std::string text;
  for (int i = 1; i <= 20000; i++) text += i == 19000 ? "the needle\n" : "hay " + std::to_string(i) + "\n";
  build({{"hay.txt", text}});
  keys({KC_ENTER, KC_ESC});
  run("needle");
  const screen_shot &open = before_key(1);
  EXPECT_EQ(open.text(24, 68, 11), "Line: 18993");
  EXPECT_EQ(open.text(8, 2, 10), "the needle");
  EXPECT_EQ(open.attr(8, 6), QUARRY_MARK_ATTR);
}

// Positions past 1 MiB are held at one value by the index: the hits there
// are found by their rank among the word's occurrences, marked, and the
// text does not count as changed.
TEST_F(large_index, hits_past_one_mebibyte) {
  std::string text = "Hay first\n";
  while (text.size() < 1100000) text += "hay hay hay hay hay hay hay hay hay hay hay hay\n";
  text += "a needle here\n###\nSecond\nhay\nthe needle and the needle again\n";
  build({{"big.txt", text}});
  keys({QUARRY_KEY_CTRL_O, KC_DOWN, KC_ENTER, key_of('n'), KC_ESC});
  run("needle");
  const screen_shot &list = before_key(2);
  EXPECT_EQ(listed(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(status(list).substr(0, 20), "2 documents, 3 hits,");
  EXPECT_EQ(preview_row(list, 0), "22923  the needle and the needle again");
  const screen_shot &open = before_key(3);
  EXPECT_EQ(trimmed(open.text(24, 1, 20)), "Hit 1 of 2");
  int row = 0;
  for (int r = 1; r <= 21; r++)
    if (trimmed(open.text(r, 2, 77)) == "the needle and the needle again") row = r;
  ASSERT_NE(row, 0);
  EXPECT_EQ(open.attr(row, 2 + 4), QUARRY_MARK_ATTR);
  EXPECT_EQ(open.attr(row, 2 + 19), QUARRY_MARK_ATTR);
  EXPECT_EQ(open.attr(row, 2 + 12), QUARRY_TEXT_ATTR);
}

// An index of no documents (its one text is empty: no title file at all).
TEST_F(large_index, an_index_of_no_documents) {
  build({{"empty.txt", ""}});
  type("word");
  keys({KC_DOWN, KC_ENTER});
  EXPECT_EQ(run(), quarry_end::done);
  EXPECT_EQ(status(before_key(4)), "Nothing found: no document holds 'WORD*'");
  EXPECT_TRUE(listed(before_key(6)).empty());
}

}  // namespace
