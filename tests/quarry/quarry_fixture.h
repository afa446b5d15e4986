// A fixture that runs the search screen on the kit's in-memory backend over
// an index built by wordcat in a scratch folder: texts are written there,
// indexed with the marker "###" and an empty noise-word list, keys are
// scripted one every KEY_SPACING ticks (so that none is waiting when the
// screen looks for one, unless a test queues them at once), and the screen
// is recorded before every key read.
#pragma once

#include "ui/kit/terminal_map.h"
#include "quarry/screen.h"
#include "tests/browser/browse_fixture.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

class QuarryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_attach(&backend);
  }
  void TearDown() override {
    index_close(index);
    kit_attach(nullptr);
  }

  void write(const std::string &name, const std::string &bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Writes the texts (name, contents), indexes them as IDX and opens it.
  void build(const std::vector<std::pair<std::string, std::string>> &texts) {
    std::string list;
    for (const auto &[name, bytes] : texts) {
      write(name, bytes);
      list += name + "\n";
    }
    write("texts.lst", list);
    write("noise.wds", "");
    std::string cmd = "cd '" + dir + "' && '" + QUARRY_BINARY_DIR +
                      "/wordcat' texts.lst '###' IDX >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    open_index();
  }
  void open_index() {
    index_names names = index_file_names(dir, "IDX");
    index_open(index, names);
    search = quarry_search{};
    search.index = &index;
    search.index_dir = dir;
    search.index_time = std::time(nullptr) + 1;  // texts written before it count as older
  }

  static uint16_t key_of(char c) { return terminal_key_of_char(static_cast<unsigned char>(c)); }
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t code : codes) {
      next_tick += KEY_SPACING;
      backend.push_key(code, next_tick);
    }
  }
  void type(const std::string &text) {
    for (char c : text) keys({key_of(c)});
  }
  // Runs the screen with QUERY typed, the queued keys and Esc at the end.
  quarry_end run(const std::string &query = "") {
    keys({KC_ESC});
    return quarry_screen(search, query, message);
  }
  const screen_shot &before_key(size_t k) { return backend.at_keys.at(k); }
  const screen_shot &last() { return backend.at_keys.back(); }

  // List row R (0..10) as text, trailing blanks dropped.
  static std::string list_row(const screen_shot &s, int r) { return trimmed(s.text(QUARRY_LIST_TOP + 1 + r, 1, 78)); }
  static std::string preview_row(const screen_shot &s, int r) {
    return trimmed(s.text(QUARRY_PREVIEW_TOP + 1 + r, 1, 78));
  }
  static std::string status(const screen_shot &s) { return trimmed(s.text(24, 1, 55)); }
  static std::string mode(const screen_shot &s) { return trimmed(s.text(24, 56, 23)); }
  static std::string trimmed(std::string t) {
    t.erase(t.find_last_not_of(' ') + 1);
    t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
    return t;
  }
  // Document numbers listed, top to bottom.
  static std::vector<int> listed(const screen_shot &s) {
    std::vector<int> numbers;
    for (int r = 0; r < QUARRY_LIST_ROWS; r++) {
      std::string row = list_row(s, r);
      if (row.empty()) break;
      numbers.push_back(std::atoi(row.c_str()));
    }
    return numbers;
  }
  // The columns of screen ROW in ATTR.
  static std::vector<int> columns_in(const screen_shot &s, int row, uint8_t attr) {
    std::vector<int> cols;
    for (int c = 0; c < KIT_COLS; c++)
      if (s.attr(row, c) == attr) cols.push_back(c);
    return cols;
  }

  recording_backend backend;
  scratch_dir scratch_{"quarry_"};
  std::string dir = scratch_.path();
  index_set index;
  quarry_search search;
  std::string message;
  long next_tick = 0;
};
