// A fixture for tests of the window kit: a memory backend attached for each
// test, and helpers that read the screen back as text and attributes.
#pragma once

#include "ui/kit/backend.h"
#include "ui/kit/kit.h"

#include <gtest/gtest.h>

#include <string>

class kit_fixture : public ::testing::Test {
 protected:
  void SetUp() override { kit_attach(&backend); }
  void TearDown() override { kit_attach(nullptr); }

  // Characters of screen ROW from column FIRST to LAST.
  static std::string row_text(int row, int first = 0, int last = KIT_COLS - 1) {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(kit_cell_at(row, c).ch);
    return s;
  }
  // True when every cell of ROW from FIRST to LAST has ATTR.
  static ::testing::AssertionResult row_attr(int row, int first, int last, uint8_t attr) {
    for (int c = first; c <= last; ++c) {
      uint8_t got = kit_cell_at(row, c).attr;
      if (got != attr) {
        return ::testing::AssertionFailure()
               << "row " << row << " column " << c << ": attribute " << int(got) << ", not "
               << int(attr);
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Fills the whole screen with a pattern of letters in changing attributes,
  // through a window without border, so that what lies beneath shows.
  static window_handle fill_pattern() {
    window_handle h = window_open(0, 0, KIT_ROWS - 1, KIT_COLS - 1, BORDER_NONE, 0, 0x1E);
    for (int r = 0; r < KIT_ROWS; ++r) {
      for (int c = 0; c < KIT_COLS; ++c) {
        window_put_char(r, c, static_cast<uint8_t>(0x10 + (r + c) % 0x60),
                        static_cast<char>('a' + (r * 7 + c) % 26));
      }
    }
    return h;
  }
  struct screen_image {
    kit_cell cells[KIT_ROWS][KIT_COLS];
  };
  // "" when A and B are the same screen, else the first cell that differs.
  static std::string difference(const screen_image &a, const screen_image &b) {
    for (int r = 0; r < KIT_ROWS; ++r) {
      for (int c = 0; c < KIT_COLS; ++c) {
        const kit_cell &x = a.cells[r][c], &y = b.cells[r][c];
        if (x.ch != y.ch || x.attr != y.attr) {
          return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " +
                 std::to_string(x.ch) + "/" + std::to_string(x.attr) + " against " +
                 std::to_string(y.ch) + "/" + std::to_string(y.attr);
        }
      }
    }
    return "";
  }
  static screen_image image() {
    screen_image s;
    for (int r = 0; r < KIT_ROWS; ++r) {
      for (int c = 0; c < KIT_COLS; ++c) s.cells[r][c] = kit_cell_at(r, c);
    }
    return s;
  }

  memory_backend backend;
};
