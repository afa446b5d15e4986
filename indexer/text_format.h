// Small text formatting helpers the builder's modules share: printf into a
// string of the exact length. The hot paths that form their lines by hand
// take their digits from std::to_chars.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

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
