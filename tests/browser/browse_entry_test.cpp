// browse_file's entry and exit on the in-memory backend: the user's screen
// and cursor come back after Esc, after "file not found" and after a read
// error; files that are not regular files; no memory for the screen copy.
#include "browse_fixture.h"

#include <sys/stat.h>

#include <vector>

namespace {

class BrowseEntryTest : public BrowseFixture {
 protected:
  // Puts something of the user's on the screen: a window with a text, the
  // cursor at 7,12.
  void user_screen() {
    window_open(4, 10, 9, 50, BORDER_SINGLE, 0x4F, 0x1F);
    window_print_at(1, 1, 0x1E, "the user's screen");
    cursor_place(7, 12);
    for (int r = 0; r < KIT_ROWS; ++r)
      for (int c = 0; c < KIT_COLS; ++c) before.cells[r][c] = kit_cell_at(r, c);
  }
  void expect_user_screen_back() {
    screen_shot now;
    for (int r = 0; r < KIT_ROWS; ++r)
      for (int c = 0; c < KIT_COLS; ++c) now.cells[r][c] = kit_cell_at(r, c);
    EXPECT_TRUE(now.same_cells(before));
    int row = -1, col = -1;
    cursor_read(&row, &col);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 12);
    EXPECT_TRUE(kit_cursor_visible());
  }
  screen_shot before{};
};

TEST_F(BrowseEntryTest, EscGivesBackTheScreenAndCursor) {
  user_screen();
  window_handle user_window = window_active();
  write_file("one\ntwo\n");
  EXPECT_EQ(run(), BROWSE_DONE);
  expect_user_screen_back();
  EXPECT_EQ(window_active(), user_window);  // the browser's three windows are closed
  EXPECT_EQ(backend.keys_left(), 0);
}

TEST_F(BrowseEntryTest, FilesThatCannotBeBrowsed) {
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &target : {dir + "/missing.txt", dir, fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(target);
    backend.at_keys.clear();
    user_screen();
    keys({KC_ENTER});
    EXPECT_EQ(browse_file(target.c_str()), BROWSE_NOT_FOUND);
    ASSERT_EQ(backend.at_keys.size(), 1u);
    const screen_shot &box = backend.at_keys[0];
    EXPECT_EQ(box.text(11, 34, 14), "file not found");
    EXPECT_EQ(box.text(9, 33, 1), "\xc9");
    EXPECT_EQ(box.text(9, 50, 1), "\xbb");
    expect_user_screen_back();
  }
}

TEST_F(BrowseEntryTest, ReadErrorWhileIndexingEndsWithoutMessage) {
  user_screen();
  // Reading this process's memory image at offset 0 fails with an I/O error.
  EXPECT_EQ(browse_file("/proc/self/mem"), BROWSE_READ_ERROR);
  EXPECT_TRUE(backend.at_keys.empty());
  expect_user_screen_back();
}

TEST_F(BrowseEntryTest, BinaryFileBrowses) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 37) & 0xFF);
  write_file(bytes);
  keys({KC_PGDN, KC_END, KC_RIGHT});
  EXPECT_EQ(run(), BROWSE_DONE);
  for (const screen_shot &shot : backend.at_keys)
    for (int r = 1; r <= 21; ++r)
      for (int c = 2; c <= 78; ++c) {
        uint8_t ch = shot.cells[r][c].ch;
        EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << r << "," << c;
      }
}

TEST_F(BrowseEntryTest, NoMemoryForTheScreenCopy) {
  write_file("one\n");
  EXPECT_EXIT(
      {
        keys({KC_ENTER});
        kit_fail_allocation_after(0);
        browse_file(path.c_str());
      },
      ::testing::ExitedWithCode(BROWSE_EXIT_SYSTEM_ERROR), "");
}

// A file still being written (standard input's copy): after every key its
// source hears where the page's last line ends, and a page at the last
// line notes that more is coming while the source says so.
std::vector<int64_t> viewed_offsets;
bool more_to_come = false;
void record_viewed(int64_t offset) { viewed_offsets.push_back(offset); }
bool report_more() { return more_to_come; }

TEST_F(BrowseEntryTest, AFileBeingWrittenHearsHowFarThePageCame) {
  const browse_feed feed = {record_viewed, report_more};
  const std::string note = "More input is coming: End shows the latest lines";
  const std::string blank(64, ' ');
  write_file(numbered_lines(100));  // 792 bytes; line 21 ends at 159, line 22 at 167
  for (bool goes_on : {true, false}) {
    SCOPED_TRACE(goes_on ? "more to come" : "the input has ended");
    viewed_offsets.clear();
    more_to_come = goes_on;
    backend.at_keys.clear();
    line_index_reset();
    keys({KC_DOWN, KC_END, KC_UP});
    browse_settings settings;
    settings.grows = true;
    settings.feed = &feed;
    EXPECT_EQ(run(settings), BROWSE_DONE);
    EXPECT_EQ(viewed_offsets, (std::vector<int64_t>{159, 167, 792, 783}));
    ASSERT_EQ(backend.at_keys.size(), 4u);
    EXPECT_EQ(before_key(1).text(24, 1, 64), blank);
    EXPECT_EQ(before_key(2).text(24, 1, 64), goes_on ? note + std::string(16, ' ') : blank);
    EXPECT_EQ(before_key(3).text(24, 1, 64), blank);
    EXPECT_EQ(status_of(before_key(2)), status_for(80));
  }
}

TEST_F(BrowseEntryTest, TheNoteStandsAfterASearchOnTheLastPage) {
  const browse_feed feed = {record_viewed, report_more};
  more_to_come = true;
  write_file(numbered_lines(100));
  keys({KC_END});
  search_for("line 99");  // on the page: it stays; the search's status clears the row
  browse_settings settings;
  settings.grows = true;
  settings.feed = &feed;
  EXPECT_EQ(run(settings), BROWSE_DONE);
  EXPECT_EQ(status_of(last_before_esc()), status_for(80));
  EXPECT_EQ(last_before_esc().text(24, 1, 48), "More input is coming: End shows the latest lines");
}

TEST(BrowseExitStatus, ByResult) {
  EXPECT_EQ(browse_exit_status(BROWSE_DONE), 0);
  EXPECT_EQ(browse_exit_status(BROWSE_NOT_FOUND), 1);
  EXPECT_EQ(browse_exit_status(BROWSE_READ_ERROR), 1);
}

}  // namespace
