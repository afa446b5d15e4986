// Text in cells, byte by byte or UTF-8 character by character.
#include "quarry/cell_text.h"

#include "ui/kit/kit.h"

#include <algorithm>
#include <cstdio>

// Off a UTF-8 screen the cells are built in one string and printed once; on one, the row is
// blanked first and the characters are laid over it, so every cell the loop leaves alone stays
// blank.
void quarry_put_text(int row, int col, int length, uint8_t attr, const std::string &text) {
  std::string cell(static_cast<size_t>(std::max(length, 0)), ' ');
  if (!kit_utf8_screen()) {
    for (size_t i = 0; i < cell.size() && i < text.size(); i++) {
      unsigned char b = static_cast<unsigned char>(text[i]);
      if (b >= 0x20 && b <= 0x7E) cell[i] = static_cast<char>(b);
    }
    window_print_at(row, col, attr, cell.c_str());
    return;
  }
  window_print_at(row, col, attr, cell.c_str());
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  const int size = static_cast<int>(text.size());
  for (int i = 0, c = 0; i < size && c < length; ++c) {
    uint32_t code = 0;
    int n = kit_utf8_decode(bytes + i, size - i, &code);
    if (n == 0) {
      if (bytes[i] >= 0x20 && bytes[i] <= 0x7E) window_put_char(row, col + c, attr, static_cast<char>(bytes[i]));
      // A byte that starts no well-formed character still uses up one cell, and stepping over it
      // keeps the loop moving.
      ++i;
      continue;
    }
    if (kit_utf8_width(code) == 1) {
      window_put_wide(row, col + c, attr, code, false);
    } else if (code >= 0xA0) {
      window_put_char(row, col + c, attr, '?');
    }
    i += n;
  }
}

int quarry_cells_of(const std::string &text, int from, int to) {
  if (!kit_utf8_screen()) return to - from;
  int cells = 0;
  uint32_t code;
  // Takes the same steps as quarry_put_text, so cursor columns match what is drawn.
  for (int i = from; i < to; ++cells) {
    int n = kit_utf8_decode(reinterpret_cast<const unsigned char *>(text.data()) + i,
                            static_cast<int>(text.size()) - i, &code);
    i += n == 0 ? 1 : n;
  }
  return cells;
}

int quarry_unit_start(const std::string &text, int at) {
  if (!kit_utf8_screen()) return at;
  uint32_t code;
  // A UTF-8 character has at most four bytes, so its start lies at most three before AT.
  for (int back = 1; back <= 3 && at - back >= 0; ++back) {
    int n = kit_utf8_decode(reinterpret_cast<const unsigned char *>(text.data()) + at - back,
                            static_cast<int>(text.size()) - (at - back), &code);
    // Only a character long enough to reach AT counts: with three bytes starting at 5 and AT 7,
    // BACK 2 gives 3 > 2 and the result 5.
    if (n > back) return at - back;
  }
  return at;
}

std::string quarry_right_aligned(uint64_t n, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(n));
  return text;
}
