/*
 * Builds a long's decimal digits from the last backwards in a local buffer, then copies them to
 * the caller without a terminating NUL.
 */
#include "indexer/text_format.h"

#include <cstring>

size_t format_decimal(long value, char *out) {
  char digits[DECIMAL_TEXT_SIZE];
  char *end = digits + sizeof digits;
  char *p = end;
  // Negating as unsigned keeps the most negative long well defined.
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  size_t length = static_cast<size_t>(end - p);
  std::memcpy(out, p, length);
  return length;
}
