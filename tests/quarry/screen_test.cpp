// The search screen on the in-memory backend: the list after each key of
// a query typed letter by letter (the last word a prefix while the cursor
// stands at its end), look-ups overtaken by waiting keys, Tab and Ctrl-O,
// the current row and its preview, the notes of an empty query, of nothing
// found and of a changed text, the ends (Esc, q), a damaged index, and bad
// input in the field.
#include "quarry_fixture.h"

#include <filesystem>
#include <sys/time.h>
#include <unistd.h>

namespace {

const std::vector<std::pair<std::string, std::string>> TEXTS = {
    // documents 1-3
    {"harbour.txt",
     "The Harbour Log\nboats came in late\n###\nStorm Warning\nthe harbour wall held\n"
     "harbour and harbour again\n###\nCalm\nnothing here\n"},
    {"orchard.txt", "Orchard Notes\napples and harbour pears\n"},  // document 4
    {"workshop.txt", "Workshop\nhammer hamper happen\n"},          // document 5
};

class screen : public QuarryFixture {
 protected:
  void SetUp() override {
    QuarryFixture::SetUp();
    build(TEXTS);
  }
};

TEST_F(screen, layout_and_empty_query) {
  EXPECT_EQ(run(), quarry_end::done);
  const screen_shot &s = before_key(0);
  EXPECT_EQ(s.text(1, 0, 16), "\xb3 Words:        ");
  EXPECT_EQ(s.text(QUARRY_LIST_TOP, 0, 13), "\xda\xc4 Documents ");
  EXPECT_EQ(s.text(QUARRY_PREVIEW_TOP, 0, 11), "\xda\xc4 Preview ");
  EXPECT_EQ(s.attr(0, 0), QUARRY_BORDER_ATTR);
  EXPECT_EQ(s.attr(QUARRY_LIST_TOP + 1, 5), QUARRY_TEXT_ATTR);
  EXPECT_EQ(s.text(23, 0, 72),
            " \x18  \x19  [PgUp]  [PgDn]  [Enter]=Open  [Tab]=AND/OR  [^O]=Order  [Esc]=End");
  EXPECT_EQ(s.attr(23, 1), 91);   // key part of a label
  EXPECT_EQ(s.attr(23, 30), 81);  // "=Open"
  EXPECT_EQ(status(s), "Type words to look them up");
  EXPECT_EQ(mode(s), "AND, relevance order");
  EXPECT_TRUE(s.attrs_are(24, 0, 79, QUARRY_LEGEND_ATTR));
  EXPECT_TRUE(listed(s).empty());
  // The field is edited in black on light grey, the cursor in it.
  EXPECT_EQ(s.attr(1, 9), QUARRY_FIELD_ATTR);
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(backend.cursor_row, 1);
}

TEST_F(screen, list_follows_each_key) {
  type("harbour wa");
  keys({KC_BACKSPACE, KC_BACKSPACE, KC_LEFT});
  run();
  struct step {
    size_t key;  // the screen before this key read, i.e. after the keys before it
    std::vector<int> documents;
  };
  // In relevance order: the rarer entries and the shorter documents first.
  const step steps[] = {
      {1, {5, 2, 3, 1, 4}},  // H*: HAMMER, HAMPER, HAPPEN (5), HARBOUR, HELD (2), HERE (3)
      {2, {5, 2, 1, 4}},     // HA*
      {3, {2, 1, 4}},        // HAR*: doc 2 holds HARBOUR three times
      {7, {2, 1, 4}},        // HARBOUR*
      {8, {2, 1, 4}},        // "harbour " (the cursor after a blank: HARBOUR exactly)
      {9, {2}},              // "harbour w": W* (WALL, WARNING) only in 2 with HARBOUR
      {10, {2}},             // "harbour wa": WA*
      {12, {2, 1, 4}},       // two Backspaces: "harbour "
      {13, {2, 1, 4}},       // Left: the cursor is no longer at the end
  };
  for (const step &st : steps) {
    EXPECT_EQ(listed(before_key(st.key)), st.documents) << "before key " << st.key;
  }
  EXPECT_EQ(status(before_key(3)).substr(0, 21), "3 documents, 5 hits, ");
  EXPECT_EQ(list_row(before_key(10), 0), "2  harbour.txt            5  Storm Warning");
  // A row's title is the text's own line where the document starts (the
  // stored title of document 1 lost its first word: "Log").
  EXPECT_EQ(list_row(before_key(12), 1), "1  harbour.txt            1  The Harbour Log");
}

TEST_F(screen, w_prefix_alone) {
  // "harbour w" above: W* matches WALL and WARNING of document 2 only, and
  // WORKSHOP of document 5, which lacks HARBOUR.
  type("w");
  run();
  EXPECT_EQ(listed(before_key(1)), (std::vector<int>{2, 5}));
}

TEST_F(screen, waiting_keys_are_not_looked_up) {
  for (char c : std::string("harbour")) backend.push_key(key_of(c));  // all waiting at once
  backend.push_key(KC_ESC, 10 * KEY_SPACING);
  run();
  ASSERT_EQ(backend.at_keys.size(), 8u);  // 7 letters and Esc
  for (size_t k = 0; k < 7; k++) {
    EXPECT_TRUE(listed(before_key(k)).empty()) << k;
    EXPECT_EQ(status(before_key(k)), "Type words to look them up") << k;
  }
  EXPECT_EQ(listed(before_key(7)), (std::vector<int>{2, 1, 4}));
}

TEST_F(screen, tab_and_ctrl_o) {
  type("calm storm");
  keys({KC_TAB, QUARRY_KEY_CTRL_O, KC_TAB});
  run();
  // CALM is in 3 only, STORM* in 2 only: AND finds nothing.
  EXPECT_TRUE(listed(before_key(10)).empty());
  EXPECT_EQ(status(before_key(10)), "Nothing found");
  EXPECT_EQ(mode(before_key(11)), "OR, relevance order");
  EXPECT_EQ(listed(before_key(11)).size(), 2u);
  EXPECT_EQ(listed(before_key(12)), (std::vector<int>{2, 3}));
  EXPECT_EQ(mode(before_key(12)), "OR, document order");
  EXPECT_EQ(mode(before_key(13)), "AND, document order");
  EXPECT_TRUE(listed(before_key(13)).empty());
}

TEST_F(screen, current_row_and_preview) {
  keys({KC_DOWN, KC_DOWN, KC_DOWN, KC_UP, KC_END, KC_HOME, KC_PGDN});
  run("harbour");
  // The form is first given End (no key read); the look-up follows.
  const screen_shot &first = before_key(0);
  ASSERT_EQ(listed(first), (std::vector<int>{2, 1, 4}));
  int row0 = QUARRY_LIST_TOP + 1;
  EXPECT_TRUE(first.attrs_are(row0, 1, 78, QUARRY_CURRENT_ATTR));
  EXPECT_TRUE(first.attrs_are(row0 + 1, 1, 78, QUARRY_TEXT_ATTR));
  // Document 2's hit lines: line 5 once, line 6 twice.
  EXPECT_EQ(preview_row(first, 0), "5  the harbour wall held");
  EXPECT_EQ(preview_row(first, 1), "6  harbour and harbour again");
  EXPECT_EQ(preview_row(first, 2), "");
  int prow = QUARRY_PREVIEW_TOP + 1;
  EXPECT_EQ(columns_in(first, prow, QUARRY_MARK_ATTR), (std::vector<int>{13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(columns_in(first, prow + 1, QUARRY_MARK_ATTR).size(), 14u);
  EXPECT_EQ(first.attr(prow, 6), QUARRY_NUMBER_ATTR);

  const screen_shot &down = before_key(1);
  EXPECT_TRUE(down.attrs_are(row0 + 1, 1, 78, QUARRY_CURRENT_ATTR));
  EXPECT_TRUE(down.attrs_are(row0, 1, 78, QUARRY_TEXT_ATTR));
  EXPECT_EQ(preview_row(down, 0), "1  The Harbour Log");
  EXPECT_EQ(preview_row(before_key(2), 0), "2  apples and harbour pears");
  EXPECT_TRUE(before_key(3).attrs_are(row0 + 2, 1, 78, QUARRY_CURRENT_ATTR));  // Down at the end
  EXPECT_TRUE(before_key(4).attrs_are(row0 + 1, 1, 78, QUARRY_CURRENT_ATTR));  // Up
  EXPECT_TRUE(before_key(5).attrs_are(row0 + 2, 1, 78, QUARRY_CURRENT_ATTR));  // End
  EXPECT_TRUE(before_key(6).attrs_are(row0, 1, 78, QUARRY_CURRENT_ATTR));      // Home
  EXPECT_TRUE(before_key(7).attrs_are(row0 + 2, 1, 78, QUARRY_CURRENT_ATTR));  // PgDn
}

TEST_F(screen, query_given_keeps_the_cursor_at_its_end) {
  run("harbour sto");
  const screen_shot &s = before_key(0);
  EXPECT_EQ(s.text(1, 9, 11), "harbour sto");
  EXPECT_EQ(listed(s), (std::vector<int>{2}));  // STO* as a prefix: STORM
  EXPECT_EQ(backend.at_keys.size(), 1u);
  EXPECT_EQ(s.cursor_visible, true);
  EXPECT_EQ(backend.cursor_col, 9 + 11);
}

TEST_F(screen, nothing_found_and_back) {
  type("zebra");
  keys({KC_BACKSPACE, KC_BACKSPACE, KC_BACKSPACE, KC_BACKSPACE, KC_BACKSPACE});
  run();
  EXPECT_EQ(status(before_key(5)), "Nothing found: no document holds 'ZEBRA*'");
  EXPECT_EQ(preview_row(before_key(5), 0), "");
  EXPECT_EQ(status(before_key(10)), "Type words to look them up");
}

// wordfind's notes: a piece wordcat never indexes is left out (the
// others are still looked up), a noise word too; a query of such pieces
// only looks nothing up.
TEST_F(screen, notes_of_words_never_indexed) {
  search.noise = {"the"};
  search.noise_path = "noise.wds";
  type("of harbour the ");
  run();
  const screen_shot &s = before_key(15);
  EXPECT_EQ(listed(s), (std::vector<int>{2, 1, 4}));
  std::string row = trimmed(s.text(24, 1, 78));
  EXPECT_EQ(row.substr(0, 21), "3 documents, 5 hits, ");
  // The note takes the whole row, cut at its end.
  const std::string note = "; 'of' is left out: wordcat indexes no wo";
  EXPECT_EQ(row.substr(row.find(';'), note.size()), note);
  EXPECT_EQ(row.size(), 78u);
}

TEST_F(screen, a_query_of_noise_only) {
  search.noise = {"the"};
  search.noise_path = "noise.wds";
  type("the ");
  run();
  EXPECT_TRUE(listed(before_key(4)).empty());
  EXPECT_EQ(status(before_key(4)), "'the' is left out: it is a noise word of noise.wds");
}

TEST_F(screen, q_ends_only_with_an_empty_field) {
  type("ab");
  keys({key_of('q')});
  keys({KC_BACKSPACE, KC_BACKSPACE, KC_BACKSPACE, key_of('q')});
  backend.push_key(key_of('x'), 100000);  // never read: q ended the screen
  EXPECT_EQ(quarry_screen(search, "", message), quarry_end::done);
  EXPECT_EQ(before_key(3).text(1, 9, 3), "abq");
  EXPECT_EQ(backend.keys_left(), 1);
  // The screen and the cursor are given back.
  EXPECT_EQ(kit_cell_at(1, 0).ch, ' ');
  EXPECT_EQ(kit_cell_at(1, 0).attr, 7);
  EXPECT_TRUE(kit_cursor_visible());
}

TEST_F(screen, changed_text_is_noted) {
  // Same size, words moved: the hits are not where the index says.
  write("orchard.txt", "Orchard Notes\nharbour and apples pears\n");
  run("apples");
  EXPECT_EQ(listed(before_key(0)), (std::vector<int>{4}));
  EXPECT_EQ(status(before_key(0)), "The text has changed since it was indexed");
  EXPECT_EQ(preview_row(before_key(0), 0), "");  // no line shown, nothing marked
}

TEST_F(screen, newer_text_is_noted) {
  struct timeval later[2] = {{std::time(nullptr) + 100, 0}, {std::time(nullptr) + 100, 0}};
  ASSERT_EQ(utimes((dir + "/workshop.txt").c_str(), later), 0);
  run("hammer");
  EXPECT_EQ(status(before_key(0)), "The text has changed since it was indexed");
  // The word still stands where the index says: it is shown and marked.
  EXPECT_EQ(preview_row(before_key(0), 0), "2  hammer hamper happen");
}

TEST_F(screen, missing_text_is_noted) {
  ASSERT_EQ(unlink((dir + "/workshop.txt").c_str()), 0);
  run("hammer");
  EXPECT_EQ(status(before_key(0)), "The text file cannot be read");
}

TEST_F(screen, damaged_index_ends_the_screen) {
  // Postings of document 0: damage that only a look-up finds.
  index_close(index);
  off_t size = std::filesystem::file_size(dir + "/IDX.BIN");
  ASSERT_EQ(truncate((dir + "/IDX.BIN").c_str(), 0), 0);
  ASSERT_EQ(truncate((dir + "/IDX.BIN").c_str(), size), 0);
  open_index();
  EXPECT_EQ(run("harbour"), quarry_end::damaged);
  EXPECT_NE(message.find("IDX.BIN"), std::string::npos) << message;
  EXPECT_EQ(kit_cell_at(0, 0).attr, 7);  // the screen is given back
}

TEST_F(screen, hole_in_the_table_ends_the_screen_at_once) {
  // 3 GB of zero bytes after the first record, where a look-up's search
  // lands: no record is that long.
  index_close(index);
  std::string table = dir + "/IDX.tbl";
  std::ifstream in(table, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  size_t first = bytes.find('\n') + 1;
  write("IDX.tbl", bytes.substr(0, first));
  std::filesystem::resize_file(table, first + (3ull << 30));
  std::ofstream(table, std::ios::binary | std::ios::app) << bytes.substr(first);
  open_index();
  EXPECT_EQ(run("orchard"), quarry_end::damaged);
  EXPECT_NE(message.find("IDX.tbl: damaged table file"), std::string::npos) << message;
  EXPECT_EQ(kit_cell_at(0, 0).attr, 7);  // the screen is given back
}

TEST_F(screen, bad_bytes_in_the_field) {
  // A query longer than the field is cut to it; control bytes and bytes
  // above 127 in it are blanks; typed ones are not taken.
  std::string longer(1000, 'x');
  longer[3] = '\x01';
  longer[5] = static_cast<char>(0xE9);
  keys({0x1E01, 0x00E9, 0x0000, 0x001B});
  run(longer);
  const screen_shot &s = before_key(0);
  EXPECT_EQ(s.text(1, 9, QUARRY_FIELD_WIDTH), "xxx x " + std::string(QUARRY_FIELD_WIDTH - 6, 'x'));
  EXPECT_EQ(status(s).substr(0, 33), "Nothing found: 'x' is left out: w");
  EXPECT_EQ(before_key(4).text(1, 9, QUARRY_FIELD_WIDTH), s.text(1, 9, QUARRY_FIELD_WIDTH));
}

TEST_F(screen, utf8_query_given_is_read_as_its_words_are) {
  keys({0x001B});
  run("\u201CH\u00E4rbour\u201D");
  EXPECT_EQ(before_key(0).text(1, 9, 10), " Harbour  ");
}

// The cells of screen ROW, columns 2..78 (a page row), in the mark
// attribute, as "from-to" spans of page columns.
std::string page_marks(const screen_shot &s, int row) {
  std::string out;
  for (int c = 0; c < 77;) {
    if (s.attr(row, 2 + c) != QUARRY_MARK_ATTR) {
      ++c;
      continue;
    }
    int from = c;
    while (c < 77 && s.attr(row, 2 + c) == QUARRY_MARK_ATTR) ++c;
    out += (out.empty() ? "" : " ") + std::to_string(from) + "-" + std::to_string(c - 1);
  }
  return out;
}

TEST_F(screen, enter_opens_the_document_at_its_hits_and_esc_comes_back) {
  keys({KC_DOWN, KC_UP, KC_ENTER, key_of('n'), key_of('N'), key_of('n'), key_of('p'), KC_ESC});
  run("harbour");
  // Document 2 of harbour.txt: its own hits on lines 5 and 6 are marked,
  // document 1's HARBOUR on line 1 is not.
  const screen_shot &open = before_key(3);
  EXPECT_EQ(open.text(0, 0, 3), "\xda\xc4\xc4");
  EXPECT_EQ(trimmed(open.text(1, 2, 77)), "The Harbour Log");
  EXPECT_EQ(page_marks(open, 1), "");
  EXPECT_EQ(trimmed(open.text(5, 2, 77)), "the harbour wall held");
  EXPECT_EQ(page_marks(open, 5), "4-10");
  EXPECT_EQ(page_marks(open, 6), "0-6 12-18");
  EXPECT_EQ(trimmed(open.text(24, 1, 20)), "Hit 1 of 3");
  EXPECT_EQ(open.text(23, 56, 12), "[N]/[P]=Hits");
  EXPECT_EQ(open.text(24, 68, 7), "Line: 1");
  EXPECT_FALSE(open.cursor_visible);
  EXPECT_EQ(trimmed(before_key(4).text(24, 1, 20)), "Hit 2 of 3");
  EXPECT_EQ(trimmed(before_key(5).text(24, 1, 20)), "Hit 3 of 3");
  // A further N: the note "Last hit", the hit stays.
  ASSERT_FALSE(backend.at_ticks.empty());
  EXPECT_EQ(backend.at_ticks.back().text(24, 36, 8), "Last hit");
  EXPECT_EQ(trimmed(before_key(6).text(24, 1, 20)), "Hit 3 of 3");
  EXPECT_EQ(trimmed(before_key(7).text(24, 1, 20)), "Hit 2 of 3");
  // Esc: the list again, the same row current, the field's cursor back.
  const screen_shot &back = before_key(8);
  EXPECT_EQ(listed(back), (std::vector<int>{2, 1, 4}));
  EXPECT_TRUE(back.attrs_are(QUARRY_LIST_TOP + 1, 1, 78, QUARRY_CURRENT_ATTR));
  EXPECT_TRUE(back.same_cells(before_key(2)));
  EXPECT_TRUE(back.cursor_visible);
}

TEST_F(screen, a_document_alone_in_its_file_opens_at_its_first_hit) {
  std::string text;
  for (int i = 1; i <= 60; i++) text += i == 45 ? "a needle here\n" : "line " + std::to_string(i) + "\n";
  write("long.txt", text);
  write("texts.lst", "long.txt\n");
  index_close(index);
  std::string cmd = "cd '" + dir + "' && '" + QUARRY_BINARY_DIR + "/wordcat' texts.lst '###' IDX >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  open_index();
  keys({KC_ENTER, KC_HOME, key_of('n'), KC_ESC});
  run("needle");
  const screen_shot &open = before_key(1);
  // Line 45 a third of the way down the page: 7 lines above it.
  EXPECT_EQ(open.text(24, 68, 8), "Line: 38");
  EXPECT_EQ(page_marks(open, 8), "2-7");
  EXPECT_EQ(page_marks(before_key(2), 8), "");  // Home: line 45 is off the page
}

TEST_F(screen, a_changed_text_opens_with_a_note_and_no_marks) {
  write("orchard.txt", "Orchard Notes\nharbour and apples pears\n");
  keys({KC_ENTER, key_of('n'), KC_ESC});
  run("apples");
  const screen_shot &open = before_key(1);
  EXPECT_EQ(trimmed(open.text(2, 2, 77)), "harbour and apples pears");
  EXPECT_EQ(page_marks(open, 2), "");
  EXPECT_EQ(trimmed(open.text(24, 1, 50)), "The text has changed since it was indexed");
}

}  // namespace

// On a UTF-8 screen: the field takes a word typed as UTF-8 bytes, titles
// and preview lines show well-formed UTF-8 one character a cell with a
// hit's mark over its characters, ill-formed bytes and C1 controls as blanks,
// a wide character as '?'.
class utf8_screen : public QuarryFixture {
 protected:
  void SetUp() override {
    QuarryFixture::SetUp();
    backend.utf8_locale = true;
    build({{"cities.txt",
             "Z\u00FCrich Caf\u00E9s\n"
             "the caf\u00E9 in z\u00FCrich \u4E2D old\n"
             "bad \xFF\xC3 bytes \xC2\x85 z\u00FCrich\n"}});
  }
  void type_bytes(const std::string &text) {
    for (char c : text) keys({static_cast<uint16_t>(static_cast<uint8_t>(c))});
  }
};

TEST_F(utf8_screen, typed_field_titles_preview_and_marks) {
  type_bytes("z\u00FCrich");
  run();
  const screen_shot &s = last();
  EXPECT_EQ(s.utf8_text(1, 9, 8), "z\u00FCrich  ");
  EXPECT_EQ(s.utf8_text(QUARRY_LIST_TOP + 1, 35, 12), "Z\u00FCrich Caf\u00E9s");
  int prow = QUARRY_PREVIEW_TOP + 1;
  EXPECT_EQ(trimmed(s.utf8_text(prow, 1, 78)), "1  Z\u00FCrich Caf\u00E9s");
  EXPECT_EQ(trimmed(s.utf8_text(prow + 1, 1, 78)), "2  the caf\u00E9 in z\u00FCrich ? old");
  EXPECT_EQ(trimmed(s.utf8_text(prow + 2, 1, 78)), "3  bad    bytes   z\u00FCrich");
  EXPECT_EQ(columns_in(s, prow, QUARRY_MARK_ATTR), (std::vector<int>{9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(columns_in(s, prow + 1, QUARRY_MARK_ATTR), (std::vector<int>{21, 22, 23, 24, 25, 26}));
  EXPECT_EQ(columns_in(s, prow + 2, QUARRY_MARK_ATTR), (std::vector<int>{24, 25, 26, 27, 28, 29}));
}

TEST_F(utf8_screen, ctrl_w_takes_an_accented_word_whole) {
  type_bytes("caf\u00E9 z\u00FCrich");
  keys({QUARRY_KEY_CTRL_W});
  run();
  EXPECT_EQ(last().utf8_text(1, 9, 8), "caf\u00E9    ");
}

TEST_F(utf8_screen, the_preview_border_names_a_file_of_utf8_characters) {
  build({{"caf\u00E9-\u4E2D.txt", "Harbour Notes\nthe harbour\n"}});
  type("harbour");
  run();
  const std::string border = last().utf8_text(QUARRY_PREVIEW_TOP, 0, 80);
  EXPECT_NE(border.find(" caf\u00E9-?.txt, line 1 "), std::string::npos) << border;
}

TEST_F(utf8_screen, off_a_utf8_screen_bytes_stay_blanks) {
  backend.utf8_locale = false;
  type("zurich");
  run();
  const screen_shot &s = last();
  EXPECT_EQ(trimmed(s.text(QUARRY_PREVIEW_TOP + 1, 1, 78)), "1  Z  rich Caf  s");
  EXPECT_EQ(s.text(QUARRY_LIST_TOP + 1, 35, 14), "Z  rich Caf  s");
}

TEST_F(utf8_screen, the_document_view_marks_the_original_characters) {
  type_bytes("z\u00FCrich");
  keys({KC_ENTER, KC_ESC});
  run();
  const screen_shot &view = before_key(8);
  int row = -1;
  for (int r = 1; r < 24 && row < 0; ++r)
    if (view.utf8_text(r, 2, 12) == "Z\u00FCrich Caf\u00E9s") row = r;
  ASSERT_GE(row, 1) << "the document's first line is not shown";
  EXPECT_EQ(page_marks(view, row), "0-5");
  EXPECT_EQ(page_marks(view, row + 1), "12-17");
}
