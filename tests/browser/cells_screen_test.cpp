// Lines laid out in cells (-u, -t) on the in-memory backend: UTF-8
// characters one cell each and wide ones two, invalid bytes as blanks, tabs
// to their stops, the sideways shift and the search counted in cells, the
// hit's highlight over whole characters; and the same file without the
// options, shown byte by byte as ever.
#include "browse_fixture.h"

namespace {

constexpr uint8_t TEXT = 30, MARK = 113;

class CellsScreenTest : public BrowseFixture {
 protected:
  static browse_settings with(bool utf8, int tab) {
    browse_settings s;
    s.utf8 = utf8;
    s.tab_width = tab;
    return s;
  }
  // Page row R as text: an ASCII cell as itself, a Unicode character as
  // "<hex>", the right half of a wide one as "|", trailing blanks dropped.
  static std::string cells_of(const screen_shot &shot, int r) {
    std::string out;
    for (int c = 2; c < 79; ++c) {
      const kit_cell &cell = shot.cells[r + 1][c];
      if (kit_cell_right_half(cell)) {
        out += "|";
      } else if (kit_cell_code(cell) != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "<%X%s>", kit_cell_code(cell),
                      kit_cell_double(cell) ? "w" : "");
        out += hex;
      } else {
        out += static_cast<char>(cell.ch);
      }
    }
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }
  // The page columns (from 0) of row R shown in the highlight.
  static std::string marks_of(const screen_shot &shot, int r) {
    std::string out;
    for (int i = 0; i < 77; ++i)
      if (shot.attr(r + 1, 2 + i) == MARK) out += std::to_string(i) + " ";
    return out;
  }
};

const std::string SAMPLE =
    "caf\xc3\xa9 cr\xc3\xa8me\n"                  // two-byte letters
    "\xe6\x97\xa5\xe6\x9c\xac go\n"              // two wide characters
    "a\xff" "b\x80" "c\xc0\xaf" "d\xed\xa0\x80" "e\n"  // invalid bytes, an overlong, a surrogate
    "x\ty\tz\n"                                  // tabs
    "e\xcc\x81!\n";                              // a combining mark

TEST_F(CellsScreenTest, Utf8Characters) {
  write_file(SAMPLE);
  run(with(true, 0));
  const screen_shot &shot = before_key(0);
  EXPECT_EQ(cells_of(shot, 0), "caf<E9> cr<E8>me");
  EXPECT_EQ(cells_of(shot, 1), "<65E5w>|<672Cw>| go");
  EXPECT_EQ(cells_of(shot, 2), "a b c  d   e");
  EXPECT_EQ(cells_of(shot, 3), "x y z");  // a tab is one blank without -t
  EXPECT_EQ(cells_of(shot, 4), "e !");    // the mark a blank cell of its own
  EXPECT_TRUE(shot.attrs_are(2, 2, 78, TEXT));
}

TEST_F(CellsScreenTest, TabStops) {
  write_file("x\ty\tz\n\t\tend\nabcdefgh\ti\n");
  run(with(false, 4));
  const screen_shot &shot = before_key(0);
  EXPECT_EQ(cells_of(shot, 0), "x   y   z");
  EXPECT_EQ(cells_of(shot, 1), "        end");
  EXPECT_EQ(cells_of(shot, 2), "abcdefgh    i");
  backend.at_keys.clear();
  write_file("x\ty\n\xc3\xa9\tz\n");
  run(with(false, 8));  // -t alone: bytes above 127 stay blanks, one each
  EXPECT_EQ(cells_of(before_key(0), 0), "x       y");
  EXPECT_EQ(cells_of(before_key(0), 1), "        z");
  backend.at_keys.clear();
  run(with(true, 8));
  EXPECT_EQ(cells_of(before_key(0), 1), "<E9>       z");
}

TEST_F(CellsScreenTest, WithoutTheOptionsEveryByteIsACell) {
  write_file(SAMPLE);
  run();
  const screen_shot &shot = before_key(0);
  EXPECT_EQ(cells_of(shot, 0), "caf   cr  me");
  EXPECT_EQ(cells_of(shot, 1), "       go");
  EXPECT_EQ(cells_of(shot, 3), "x y z");
}

TEST_F(CellsScreenTest, ShiftCountsCellsAndCutsAWideCharacterAtTheEdge) {
  std::string wide;
  for (int i = 0; i < 5; ++i) wide += "\xe6\x97\xa5";  // five wide characters: ten cells
  write_file("abcdefg" + wide + "z\n");
  keys({KC_RIGHT});
  run(with(true, 0));
  EXPECT_EQ(cells_of(before_key(0), 0), "abcdefg<65E5w>|<65E5w>|<65E5w>|<65E5w>|<65E5w>|z");
  // Shifted by 8 cells: the first wide character stood in cells 7 and 8.
  EXPECT_EQ(cells_of(last_before_esc(), 0), " <65E5w>|<65E5w>|<65E5w>|<65E5w>|z");
}

TEST_F(CellsScreenTest, SearchMarksWholeCharactersAndFitsTheShiftInCells) {
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xe6\x97\xa5";  // 80 cells, 120 bytes
  write_file("\xe6\x97\xa5\xe6\x9c\xac needle\n" + wide + "needle\n");
  search_for("needle");
  keys({KEY_N_UPPER});
  run(with(true, 0));
  const screen_shot &first = before_key(8);
  EXPECT_EQ(marks_of(first, 0), "5 6 7 8 9 10 ");
  // The second hit ends at cell 86: the shift is 16 cells, not 88 bytes.
  const screen_shot &second = last_before_esc();
  EXPECT_EQ(marks_of(second, 1), "64 65 66 67 68 69 ");
  EXPECT_EQ(cells_of(second, 1).substr(0, 4), "<65E");
  EXPECT_EQ(cells_of(second, 0), "");  // the first line is shorter than the shift
}

TEST_F(CellsScreenTest, SearchHitOnAWideCharacter) {
  write_file("go \xe6\x97\xa5\xe6\x9c\xac here\n");
  browse_settings s = with(true, 0);
  s.pattern = "\xe6\x9c\xac";
  run(s);
  EXPECT_EQ(marks_of(before_key(0), 0), "5 6 ");
}

}  // namespace
