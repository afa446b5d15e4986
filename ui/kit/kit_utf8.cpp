// How UTF-8 text is laid into cells (declared in kit.h): decoding one
// character and its width on the screen. Every screen that shows UTF-8
// text as characters goes through these. They keep no state.
#include "ui/kit/kit.h"

#include <iterator>

namespace {

// Code points that take no cell of their own (combining marks, joiners,
// direction marks, variation selectors) and the ranges two cells wide.
struct code_range {
  uint32_t first, last;
};
constexpr code_range ZERO_WIDTH[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},
};
constexpr code_range DOUBLE_WIDTH[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

bool in_ranges(uint32_t code, const code_range *ranges, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (code >= ranges[i].first && code <= ranges[i].last) return true;
  return false;
}

}  // namespace

int kit_utf8_decode(const unsigned char *text, int available, uint32_t *code) {
  if (available <= 0) return 0;
  unsigned char b = text[0];
  int length;
  uint32_t value, least;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, value = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, value = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, value = b & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (available < length) return 0;
  for (int k = 1; k < length; ++k) {
    if ((text[k] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (text[k] & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

int kit_utf8_width(uint32_t code) {
  if (code < 0xA0 || in_ranges(code, ZERO_WIDTH, std::size(ZERO_WIDTH))) return 0;
  return in_ranges(code, DOUBLE_WIDTH, std::size(DOUBLE_WIDTH)) ? 2 : 1;
}

int kit_utf8_unit(const char *text, int available, uint32_t *code) {
  uint32_t decoded = 0;
  int n = kit_utf8_decode(reinterpret_cast<const unsigned char *>(text), available, &decoded);
  if (n == 0) {
    *code = 0;
    return available > 0 ? 1 : 0;
  }
  *code = kit_utf8_width(decoded) == 1 ? decoded : 0;
  return n;
}
