// A fixture that runs browse_file on the kit's in-memory backend: the file
// is written to a scratch folder, the keys are scripted one every
// KEY_SPACING ticks (so that no key is waiting when the next action starts),
// and the screen is recorded every time the browser reads a key and every
// time it waits clock ticks (a timed note is up), for exact checks of cells
// and attributes.
#pragma once

#include "browser/browse.h"
#include "ui/kit/backend.h"
#include "ui/kit/kit.h"
#include "browser/line_index.h"
#include "browser/search.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// The screen as the kit holds it at one moment (as large as it is then).
struct screen_shot {
  kit_grid cells{kit_rows(), kit_cols()};
  bool cursor_visible;
  uint16_t key;  // the key read right after (0 for a tick wait)

  // LENGTH characters of ROW from COL, as bytes.
  std::string text(int row, int col = 0, int length = KIT_COLS) const {
    std::string out;
    for (int c = col; c < col + length && c < cells.cols(); ++c) out += static_cast<char>(cells[row][c].ch);
    return out;
  }
  // The same with a Unicode cell as its character in UTF-8.
  std::string utf8_text(int row, int col = 0, int length = KIT_COLS) const {
    std::string out;
    for (int c = col; c < col + length && c < cells.cols(); ++c) {
      uint32_t code = kit_cell_code(cells[row][c]);
      if (code == 0) {
        out += static_cast<char>(cells[row][c].ch);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
    }
    return out;
  }
  uint8_t attr(int row, int col) const { return cells[row][col].attr; }
  // True when every cell of ROW, columns FROM..TO, has ATTR.
  bool attrs_are(int row, int from, int to, uint8_t want) const {
    for (int c = from; c <= to; ++c)
      if (cells[row][c].attr != want) return false;
    return true;
  }
  // Page row R (0..20): the 77 characters drawn from screen column 2.
  std::string page_row(int r) const { return text(r + 1, 2, 77); }
  bool same_cells(const screen_shot &other) const {
    if (cells.rows() != other.cells.rows() || cells.cols() != other.cells.cols()) return false;
    for (int r = 0; r < cells.rows(); ++r)
      for (int c = 0; c < cells.cols(); ++c)
        if (cells[r][c].ch != other.cells[r][c].ch || cells[r][c].attr != other.cells[r][c].attr)
          return false;
    return true;
  }
};

// The in-memory backend with a record of the screens.
class recording_backend : public memory_backend {
 public:
  std::vector<screen_shot> at_keys;   // before every key read
  std::vector<screen_shot> at_ticks;  // at every wait for clock ticks

  uint16_t key_read() override {
    screen_shot shot = take(0);
    uint16_t key = memory_backend::key_read();
    shot.key = key;
    at_keys.push_back(shot);
    return key;
  }
  void wait_ticks(int count) override {
    at_ticks.push_back(take(0));
    memory_backend::wait_ticks(count);
  }

 private:
  screen_shot take(uint16_t key) {
    screen_shot shot;
    for (int r = 0; r < kit_rows(); ++r)
      for (int c = 0; c < kit_cols(); ++c) shot.cells[r][c] = kit_cell_at(r, c);
    shot.cursor_visible = kit_cursor_visible();
    shot.key = key;
    return shot;
  }
};

constexpr long KEY_SPACING = 100;  // ticks between scripted keys
constexpr uint16_t KEY_S_LOWER = 0x1F73, KEY_S_UPPER = 0x1F53;
constexpr uint16_t KEY_N_LOWER = 0x316E, KEY_N_UPPER = 0x314E;

class BrowseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_attach(&backend);
    line_index_reset();
    search_reset();
  }
  void TearDown() override { kit_attach(nullptr); }

  // Writes BYTES as the file to browse; returns its path.
  std::string write_file(const std::string &bytes) {
    path = dir + "/file" + std::to_string(serial++) + ".txt";
    FILE *f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  // "line 1\n" ... "line N\n", the lines named in SPECIAL holding its text
  // instead.
  static std::string numbered_lines(
      int n, std::initializer_list<std::pair<int, std::string>> special = {}) {
    std::string out;
    for (int i = 1; i <= n; ++i) {
      std::string line = "line " + std::to_string(i);
      for (const auto &s : special)
        if (s.first == i) line = s.second;
      out += line + "\n";
    }
    return out;
  }
  // Queues KEYS, one every KEY_SPACING ticks after the last queued one.
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t code : codes) {
      next_tick += KEY_SPACING;
      backend.push_key(code, next_tick);
    }
  }
  // Queues the characters of TEXT as typed keys.
  void type(const std::string &text) {
    for (char ch : text) keys({static_cast<uint16_t>(static_cast<unsigned char>(ch))});
  }
  // S, TEXT typed into the entry field, Enter.
  void search_for(const std::string &text) {
    keys({KEY_S_UPPER});
    type(text);
    keys({KC_ENTER});
  }
  // Browses the last written file with the queued keys and Esc at the end.
  browse_result run(const browse_settings &settings = {}) {
    keys({KC_ESC});
    return browse_file(path.c_str(), settings);
  }
  // The screen before the key read K-th (from 0).
  const screen_shot &before_key(size_t k) {
    EXPECT_LT(k, backend.at_keys.size());
    return backend.at_keys.at(k);
  }
  const screen_shot &last_before_esc() { return backend.at_keys.at(backend.at_keys.size() - 1); }

  // The page rows expected for lines FIRST.. of the numbered file, ROWS of
  // them, the rest blank.
  static std::vector<std::string> numbered_page(int first, int rows) {
    std::vector<std::string> page;
    for (int r = 0; r < 21; ++r) {
      std::string text = r < rows ? "line " + std::to_string(first + r) : "";
      text.resize(77, ' ');
      page.push_back(text);
    }
    return page;
  }
  static std::vector<std::string> page_of(const screen_shot &shot) {
    std::vector<std::string> page;
    for (int r = 0; r < 21; ++r) page.push_back(shot.page_row(r));
    return page;
  }
  // The line status as shown on row 24, columns 68-78.
  static std::string status_of(const screen_shot &shot) { return shot.text(24, 68, 11); }
  static std::string status_for(int top) {
    std::string number = std::to_string(top);
    number.resize(5, ' ');
    return "Line: " + number;
  }

  recording_backend backend;
  scratch_dir scratch{"browse_test_"};
  std::string dir = scratch.path(), path;
  int serial = 0;
  long next_tick = 0;
};
