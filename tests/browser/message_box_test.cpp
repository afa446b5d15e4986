// Message boxes on the memory backend: geometry, colours and shadow of the
// box while it is up, the keys around it, the screen after it; and the
// allocation check's stop with status 99 after the terminal is given back.
#include "browser/message_box.h"

#include "tests/kit/kit_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using message_box_test = kit_fixture;

// The screen as the memory backend last showed it (while the box waited).
std::string shown_text(const memory_backend &b, int row, int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s += static_cast<char>(b.shown[row][c].ch);
  return s;
}

TEST_F(message_box_test, BoxOfSixteenCharactersAndTheScreenAfterIt) {
  fill_pattern();
  window_goto(3, 4);
  screen_image before = image();
  backend.push_key(KC_PGDN);     // typed before the box: thrown away
  backend.push_key(KC_ESC, 1);   // answers the box and does nothing else
  backend.push_key(0x1F73, 2);   // after the box: still queued

  message_box("No target string");

  const kit_grid &s = backend.shown;
  EXPECT_FALSE(backend.cursor_visible);
  EXPECT_EQ(shown_text(backend, 9, 32, 51), "\xC9" + std::string(18, '\xCD') + "\xBB");
  EXPECT_EQ(shown_text(backend, 13, 32, 51), "\xC8" + std::string(18, '\xCD') + "\xBC");
  for (int r = 10; r <= 12; ++r) {
    EXPECT_EQ(s[r][32].ch, 0xBA);
    EXPECT_EQ(s[r][51].ch, 0xBA);
  }
  EXPECT_EQ(shown_text(backend, 10, 33, 50), std::string(18, ' '));
  EXPECT_EQ(shown_text(backend, 11, 33, 50), "No target string  ");
  EXPECT_EQ(shown_text(backend, 12, 33, 50), std::string(18, ' '));
  for (int r = 0; r < KIT_ROWS; ++r) {
    for (int c = 0; c < KIT_COLS; ++c) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      bool box = r >= 9 && r <= 13 && c >= 32 && c <= 51;
      bool border = box && (r == 9 || r == 13 || c == 32 || c == 51);
      bool shadow = !box && ((r >= 10 && r <= 14 && (c == 52 || c == 53)) ||
                             (r == 14 && c >= 34 && c <= 53));
      if (border) {
        EXPECT_EQ(s[r][c].attr, 53);
      } else if (box) {
        EXPECT_EQ(s[r][c].attr, 49);
      } else if (shadow) {
        EXPECT_EQ(s[r][c].attr, 7);
        EXPECT_EQ(s[r][c].ch, before.cells[r][c].ch);
      } else {
        EXPECT_EQ(s[r][c].attr, before.cells[r][c].attr);
        EXPECT_EQ(s[r][c].ch, before.cells[r][c].ch);
      }
    }
  }

  EXPECT_EQ(difference(before, image()), "");
  EXPECT_TRUE(kit_cursor_visible());
  EXPECT_EQ(backend.keys_left(), 1);
  EXPECT_EQ(key_get(), 0x1F73);
}

TEST_F(message_box_test, ColumnsOfTheBrowsersBoxes) {
  struct box_case {
    const char *text;
    int left, right;
  };
  const box_case cases[] = {
      {"No More Memory Available", 28, 55},
      {"System Error, browser cannot proceed", 22, 61},
      {"file not found", 33, 50},
      {"File too big, Only the first 15,000 lines are displayed", 12, 70},
      {"String not found", 32, 51},
      {"", 40, 43},
      {"123456789012345678901234567890123456789012345678901234567890123456789012", 4, 79},
  };
  for (const box_case &t : cases) {
    SCOPED_TRACE(t.text);
    backend.push_key(KC_ENTER, backend.now() + 1);  // after the flush
    message_box(t.text);
    EXPECT_EQ(backend.shown[9][t.left].ch, 0xC9);
    EXPECT_EQ(backend.shown[13][t.right].ch, 0xBC);
    EXPECT_EQ(shown_text(backend, 11, t.left + 1, t.left + static_cast<int>(std::string(t.text).size())),
              t.text);
    EXPECT_EQ(backend.shown[9][t.left - 1].attr, 7);
  }
}

TEST_F(message_box_test, ABoxThatCannotOpenStillWaitsForAKey) {
  window_handle mine = window_open(2, 2, 6, 30, BORDER_SINGLE, 0x1B, 0x1E);
  screen_image before = image();
  std::string too_long(74, 'x');
  backend.push_key('a');
  backend.push_key(KC_ENTER, 3);
  message_box(too_long.c_str());
  EXPECT_EQ(backend.now(), 3);  // the flush took 'a', the wait took Enter
  EXPECT_EQ(backend.keys_left(), 0);
  EXPECT_EQ(difference(before, image()), "");
  EXPECT_EQ(window_active(), mine);  // the caller's window stays open

  kit_fail_allocation_after(0);  // no memory for the box
  backend.push_key(KC_ENTER, backend.now() + 1);
  message_box("String not found");
  EXPECT_EQ(backend.keys_left(), 0);
  EXPECT_EQ(window_active(), mine);
  EXPECT_EQ(difference(before, image()), "");
}

TEST_F(message_box_test, AllocationCheckPassesAPointerThrough) {
  int value = 5;
  EXPECT_EQ(check_allocation(&value), &value);
  void *raw = &value;
  EXPECT_EQ(check_allocation(raw), raw);
  EXPECT_EQ(backend.presents(), 0);  // nothing shown
}

// A memory backend that tells standard error, when the terminal is given
// back, what stood at the corner of the "No More Memory Available" box the
// last time the screen was shown.
class telling_backend : public memory_backend {
 public:
  void end() override {
    std::fprintf(stderr, "box corner %02X, terminal given back\n", shown[9][28].ch);
    memory_backend::end();
  }
};

TEST(check_allocation_death, NullShowsTheBoxGivesTheTerminalBackAndExits99) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        telling_backend b;
        kit_attach(&b);
        b.push_key(KC_ENTER, 1);
        check_allocation(static_cast<char *>(nullptr));
        std::fputs("returned\n", stderr);
      },
      ::testing::ExitedWithCode(EXIT_NO_MEMORY), "^box corner C9, terminal given back\n$");
}

}  // namespace
