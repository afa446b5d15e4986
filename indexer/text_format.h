// Small text formatting helpers the builder's modules share: printf into a
// string of the exact length. The hot paths that form their lines by hand
// take their digits from std::to_chars.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// White space as the builder's lists read it: blank, TAB, LF, VT, FF, CR.
inline bool is_white_byte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The white-space-delimited word of LINE at or after AT; AT moves past it.
inline std::string_view next_field(std::string_view line, size_t &at) {
  while (at < line.size() && is_white_byte(line[at])) ++at;
  size_t start = at;
  while (at < line.size() && !is_white_byte(line[at])) ++at;
  return line.substr(start, at - start);
}

// Room std::to_chars needs for any 64-bit number, in any base from 10 up,
// and its sign.
constexpr size_t NUMBER_TEXT_ROOM = 24;

// snprintf of FMT and ARGS into a std::string of the exact length.
template <typename... Args>
std::string format_text(const char *fmt, Args... args) {
  int length = std::snprintf(nullptr, 0, fmt, args...);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, fmt, args...);
  return text;
}
