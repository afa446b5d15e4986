// The texts behind the page and the search: a display text of exactly 77
// characters, the column shift that brings a hit's end into view, a match's
// end column, and case-blind matching over lines that may hold NUL bytes.
#include "browser/line_index.h"
#include "browser/paging.h"
#include "browser/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs prepare_display_line on a copy of the text in a buffer pre-filled with '#', so a position
// it fails to write shows up as '#' in the comparison instead of passing as a blank.
std::string prepared(const std::string &text) {
  char buffer[DISPLAY_BUFFER_SIZE];
  std::memset(buffer, '#', sizeof buffer);  // bytes after the text are not read
  std::memcpy(buffer, text.data(), std::min<size_t>(text.size(), DISPLAY_BUFFER_SIZE));
  prepare_display_line(buffer, static_cast<int>(text.size()));
  EXPECT_EQ(buffer[display_text_chars()], '\0');
  // Built with an explicit length, because a NUL inside the text would otherwise end the string
  // early and hide what follows it.
  return std::string(buffer, display_text_chars());
}

// Text fills at most the first 76 places and the 77th is a blank. Only the first line feed is
// blanked: "a\nb\n" becomes "a b\n", 4 characters, plus 73 blanks.
TEST(PrepareDisplayLine, ExactlySeventySevenCharacters) {
  const std::string seventy_six(76, 'x');
  struct {
    const char *name;
    std::string text, expected;
  } cases[] = {
      {"empty", "", std::string(77, ' ')},
      {"short line with line feed", "abc\n", "abc" + std::string(74, ' ')},
      {"carriage return and line feed", "ab\r\n", "ab" + std::string(75, ' ')},
      {"only the first line feed", "a\nb\n", "a b\n" + std::string(73, ' ')},
      {"76 characters and a blank", seventy_six, seventy_six + " "},
      {"longer text cut at 76", seventy_six + "yz", seventy_six + " "},
      {"NUL kept for the drawing", std::string("a\0b", 3), std::string("a\0b", 3) + std::string(74, ' ')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prepared(c.text), c.expected);
  }
}

// The expected shift is the smallest multiple of 8 that leaves column minus shift at 75 or less:
// 83 - 8 = 75 stays, 84 - 8 = 76 moves on to 16, and 499 needs 424. A larger shift than needed is
// also reduced, so column 30 at shift 24 goes back to 0.
TEST(FitShiftToHit, SmallestShiftShowingTheEnd) {
  struct {
    int column, shift_before, shift_after;
    bool changed;
  } cases[] = {
      {0, 0, 0, false},   {30, 0, 0, false},   {75, 0, 0, false},  {76, 0, 8, true},
      {80, 0, 8, true},   {83, 8, 8, false},   {84, 8, 16, true},  {30, 8, 0, true},
      {30, 24, 0, true},  {499, 0, 424, true}, {40, 16, 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.column);
    // The shift lives in the global browse_view, so each case sets its own start and does not
    // inherit the previous result.
    browse_view.column_shift = c.shift_before;
    EXPECT_EQ(fit_shift_to_hit(c.column), c.changed);
    EXPECT_EQ(browse_view.column_shift, c.shift_after);
  }
}

// Positions count from the start of the line, not from the starting point: in "fox\0fox fox",
// starting at 5 skips the match at 4 and finds the one at 8. Bytes E9 and C9 differ by 0x20, as
// ASCII letter cases do, yet must not match.
TEST(SearchFind, CaseBlindOverTheWholeLine) {
  struct {
    const char *name;
    std::string line, target;
    int from, position;  // -1: no match
  } cases[] = {
      {"lower target, upper text", "THE QUICK FOX", "quick", 0, 4},
      {"upper target, mixed text", "the QuIcK fox", "QUICK", 0, 4},
      {"second match from past the first", "fox and fox", "fox", 3, 8},
      {"from at the end", "fox", "fox", 3, -1},
      {"from past the end", "fox", "fox", 9, -1},
      {"not there", "the quick fox", "dog", 0, -1},
      {"high byte matches itself only", "a\xe9z A\xc9Z", "a\xc9z", 0, 4},
      {"after a NUL byte", std::string("ab\0cd fox", 9), "FOX", 0, 6},
      {"from inside a segment after NUL", std::string("fox\0fox fox", 11), "fox", 5, 8},
      {"no match across a NUL", std::string("fo\0x", 4), "fox", 0, -1},
      {"leading blanks count", "a  b", "  b", 0, 1},
      {"at the very end", "xxfox", "fox", 0, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The length is passed separately because the line may hold NUL bytes before the match.
    const char *match = search_find(c.line.c_str(), static_cast<int>(c.line.size()), c.from,
                                    c.target.c_str());
    if (c.position < 0) {
      EXPECT_EQ(match, nullptr);
    } else {
      // Stops the test here on null, since the checks below compute with the pointer.
      ASSERT_NE(match, nullptr);
      EXPECT_EQ(match - c.line.c_str(), c.position);
      // The end column is one past the last matched character: "quick" found at 4 ends at 9.
      EXPECT_EQ(match_end_column(c.line.c_str(), c.target.c_str(), match),
                c.position + static_cast<int>(c.target.size()));
    }
  }
}

}  // namespace
