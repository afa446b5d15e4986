// Small text formatting helpers the builder's modules share: printf into a
// string of the exact length, and the decimal digits of a number without a
// formatting call (for the hot paths that form their lines by hand).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Room format_decimal needs: the digits of any long and its sign.
constexpr size_t DECIMAL_TEXT_SIZE = 24;

// snprintf of FMT and ARGS into a std::string of the exact length.
template <typename... Args>
std::string format_text(const char *fmt, Args... args) {
  int length = std::snprintf(nullptr, 0, fmt, args...);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, fmt, args...);
  return text;
}

// Writes VALUE as "%ld" writes it (no terminator) into OUT, which holds at
// least DECIMAL_TEXT_SIZE bytes, and returns the number of bytes written.
size_t format_decimal(long value, char *out);
