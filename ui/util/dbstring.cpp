// dbstring: field, trim and word operations on caller-owned strings.
#include "ui/util/dbstring.h"

#include "ui/kit/kit.h"
#include "ui/util/util_memory.h"
#include "ui/util/tagmem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char DBS_FILE[] = "dbstring";  // the file name on our tagged blocks
constexpr char DBS_BLANK = ' ';
// One less than UINT16_MAX, so that the text and its NUL, 65,535 bytes at most, fit the 16-bit
// size given to tagmem_alloc; one character more would wrap that size to 0.
constexpr size_t DBS_TEMP_MAX_TEXT = UINT16_MAX - 1;  // longest text a tagged copy holds
constexpr int DBS_LONG_DIGITS = 12;                   // "-2147483648" and its NUL

// A tagged copy of the LENGTH characters at TEXT (and a NUL), taken with LINE.
// Does not return when memory is exhausted. REQUIRES: LENGTH <= DBS_TEMP_MAX_TEXT.
char *dbs_temp_copy(const char *text, size_t length, int16_t line) {
  auto *copy = static_cast<char *>(
      util_check_allocation(tagmem_alloc(static_cast<uint16_t>(length + 1), DBS_FILE, line)));
  if (copy != nullptr) {
    std::memcpy(copy, text, length);
    copy[length] = '\0';
  }
  return copy;
}

const char *dbs_skip_blanks(const char *p) {
  while (*p == DBS_BLANK) p++;
  return p;
}

}  // namespace

char *dbs_fill(char *buffer, uint16_t count, char ch) {
  std::memset(buffer, ch, count);
  buffer[count] = '\0';
  return buffer;
}

char *dbs_trim(char *buffer) {
  text_trim_right(buffer);
  text_trim_left(buffer);
  return buffer;
}

char *dbs_center(char *buffer, uint16_t width, char pad) {
  if (width == 0) return nullptr;
  dbs_trim(buffer);
  size_t n = std::strlen(buffer);
  if (n == 0) return dbs_fill(buffer, width, pad);
  if (n > width) {
    size_t excess = n - width;
    // With 7 characters and a width of 4 the excess is 3: two come off the left, and the NUL
    // written at BUFFER[4] drops the last one.
    size_t cut_left = (excess + 1) / 2;  // the odd character comes off the left
    std::memmove(buffer, buffer + cut_left, n - cut_left + 1);
  } else if (n <= DBS_TEMP_MAX_TEXT) {  // (a text of 65,535 fills its field already)
    // The pad is written over the whole field, text included, so the text has to survive in a copy
    // meanwhile.
    char *copy = dbs_temp_copy(buffer, n, DBS_CENTER_ALLOC_LINE);
    if (copy == nullptr) return nullptr;
    std::memset(buffer, pad, width);
    // Rounding up puts the odd pad character in front: 4 characters in a width of 7 start at (3 +
    // 1) / 2 = 2, leaving one pad behind.
    std::memcpy(buffer + (width - n + 1) / 2, copy, n);
    tagmem_free(copy, DBS_FILE, DBS_CENTER_FREE_LINE);
  }
  buffer[width] = '\0';
  return buffer;
}

const char *dbs_next_word(const char *p) {
  p = dbs_skip_blanks(p);
  while (*p != '\0' && *p != DBS_BLANK) p++;
  return p;
}

int16_t dbs_word_offset(const char *text, uint16_t n) {
  // For n = 0 this is more words than a text of the permitted length can hold, so the count never
  // gets there and the result is -1 without a test of its own.
  const uint16_t before = static_cast<uint16_t>(n - 1);  // words to pass; 65,535 for n = 0
  const char *p = text;
  uint16_t count = 0;
  while (count < before && *p != '\0') {
    p = dbs_next_word(p);
    // A word that ends at the NUL is not counted, since nothing can follow it. For word 2 of "ab
    // cd" the pass stops on the blank at offset 2 with COUNT 1, and the loop below steps over it
    // to return 3.
    if (*p != '\0') count++;
  }
  while (count == before && *p != '\0') {
    if (*p != DBS_BLANK) return static_cast<int16_t>(p - text);
    p++;
  }
  return -1;
}

int16_t dbs_index_of(const char *text, char ch) {
  for (const char *p = text; *p != '\0'; p++) {
    if (*p == ch) return static_cast<int16_t>(p - text);
  }
  return -1;
}

int dbs_all_spaces(const char *text) {
  for (; *text != '\0'; text++) {
    if (*text != DBS_BLANK) return 0;
  }
  return 1;
}

int dbs_all_zeros(const char *text) {
  for (; *text != '\0'; text++) {
    if (*text != '0') return 0;
  }
  return 1;
}

char *dbs_replace_char(char *text, char from, char to) {
  for (char *p = text; *p != '\0'; p++) {
    if (*p == from) *p = to;
  }
  return text;
}

char *dbs_delete_word(char *text, uint16_t n) {
  int16_t offset = dbs_word_offset(text, n);
  if (offset < 0) return nullptr;
  char *start = text + offset;
  const char *end = dbs_next_word(start);
  // The + 1 carries the NUL along. Taking word 2 from "one two three" leaves two blanks between
  // "one" and "three".
  std::memmove(start, end, std::strlen(end) + 1);
  return text;
}

char *dbs_drop_left(char *text, uint16_t count) {
  size_t n = std::strlen(text);
  if (count >= n) {
    text[0] = '\0';
  } else {
    std::memmove(text, text + count, n - count + 1);
  }
  return text;
}

char *dbs_replace_all(char *text, const char *find, const char *replacement) {
  size_t find_length = std::strlen(find);
  if (find_length == 0) return text;
  size_t replacement_length = std::strlen(replacement);
  size_t from = 0;
  for (char *hit = std::strstr(text, find); hit != nullptr; hit = std::strstr(text + from, find)) {
    size_t at = static_cast<size_t>(hit - text);
    std::memmove(hit, hit + find_length, std::strlen(hit + find_length) + 1);
    text_insert(text, replacement, static_cast<int>(at));
    // Going on behind the inserted text lets the loop end when REPLACEMENT contains FIND: with "a"
    // to "aa", a search from AT would hit the new text again and again.
    from = at + replacement_length;
  }
  return text;
}

char *dbs_left_justify(char *buffer, uint16_t width, char pad) {
  if (width == 0) return nullptr;
  dbs_trim(buffer);
  size_t n = std::strlen(buffer);
  // The padding overwrites the old NUL, so the text has no end until BUFFER[WIDTH] is set; for a
  // longer text that same write does the cutting.
  if (n < width) std::memset(buffer + n, pad, width - n);
  buffer[width] = '\0';
  return buffer;
}

char *dbs_right_justify(char *buffer, uint16_t width, char pad) {
  if (width == 0) return nullptr;
  dbs_trim(buffer);
  size_t n = std::strlen(buffer);
  if (n == 0) return dbs_fill(buffer, width, pad);
  if (n > width) {
    // The last WIDTH characters move without a NUL: "abcdef" in a width of 4 moves from offset 2
    // and becomes "cdef" once BUFFER[4] is set.
    std::memmove(buffer, buffer + (n - width), width);
  } else if (n <= DBS_TEMP_MAX_TEXT) {  // (a text of 65,535 fills its field already)
    char *copy = dbs_temp_copy(buffer, n, DBS_RIGHT_JUSTIFY_ALLOC_LINE);
    if (copy == nullptr) return nullptr;
    std::memset(buffer, pad, width - n);
    std::memcpy(buffer + (width - n), copy, n);
    tagmem_free(copy, DBS_FILE, DBS_RIGHT_JUSTIFY_FREE_LINE);
  }
  buffer[width] = '\0';
  return buffer;
}

uint16_t dbs_count_char(const char *text, char ch) {
  uint16_t count = 0;
  if (ch == '\0') return 0;
  for (; *text != '\0'; text++) {
    if (*text == ch) count++;
  }
  return count;
}

int dbs_match_wildcard(const char *pattern, const char *text) {
  // Greedy matching that backs up to the last "*" on a mismatch: the star
  // takes one more character and the rest of the pattern is tried again.
  const char *star = nullptr;  // last "*" seen in PATTERN
  const char *resume = text;   // where the text goes on after that star's run
  while (*text != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
      pattern++;
      text++;
    } else if (star != nullptr) {
      // For "*ab" against "aab" the first "a" matches, then "b" fails on the second "a"; RESUME
      // moves to offset 1, and from there "ab" matches.
      pattern = star + 1;
      text = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == '*') pattern++;
  return *pattern == '\0' ? 1 : 0;
}

char *dbs_squeeze_spaces(char *text, uint16_t count, char ch) {
  dbs_trim(text);
  size_t n = std::strlen(text);
  if (n > DBS_TEMP_MAX_TEXT) return nullptr;
  // Reading from a copy lets the output grow past the read position: with COUNT 3, "a b" becomes
  // five characters. COUNT 0 joins the words.
  char *copy = dbs_temp_copy(text, n, DBS_SQUEEZE_ALLOC_LINE);
  if (copy == nullptr) return nullptr;
  char *out = text;
  for (const char *p = copy; *p != '\0';) {
    if (*p == DBS_BLANK) {
      std::memset(out, ch, count);
      out += count;
      p = dbs_skip_blanks(p);
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
  tagmem_free(copy, DBS_FILE, DBS_SQUEEZE_FREE_LINE);
  return text;
}

char *dbs_copy_words(const char *text, uint16_t n, uint16_t count, char *destination) {
  int16_t offset = dbs_word_offset(text, n);
  if (offset < 0) return nullptr;
  const char *start = text + offset;
  const char *end = start;
  // Looking beyond the blanks first keeps trailing ones out: asking for 5 words of "a b  " stops
  // after "b" and copies 3 characters, where another dbs_next_word would run on to the NUL.
  for (uint16_t i = 0; i < count && *dbs_skip_blanks(end) != '\0'; i++) end = dbs_next_word(end);
  size_t length = static_cast<size_t>(end - start);
  std::memmove(destination, start, length);
  destination[length] = '\0';
  return destination;
}

int16_t dbs_word_length(const char *text, uint16_t n) {
  int16_t offset = dbs_word_offset(text, n);
  if (offset < 0) return -1;
  return static_cast<int16_t>(dbs_next_word(text + offset) - (text + offset));
}

uint16_t dbs_word_count(const char *text) {
  // The blank alone separates words here, so without this test a text of tabs would count as one
  // word.
  if (text_is_blank(text)) return 0;
  uint16_t count = 0;
  for (const char *p = dbs_skip_blanks(text); *p != '\0'; p = dbs_skip_blanks(dbs_next_word(p))) {
    count++;
  }
  return count;
}

char *dbs_format_long(char *buffer, int32_t value, uint16_t width) {
  char digits[DBS_LONG_DIGITS];
  int length = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
  // The digits are copied without their NUL, which leaves blanks behind them for
  // text_right_justify to move to the front: -42 in a width of 6 is "-42   " before that call.
  size_t shown = static_cast<size_t>(length) < width ? static_cast<size_t>(length) : width;
  std::memset(buffer, DBS_BLANK, width);
  std::memcpy(buffer, digits, shown);
  buffer[width] = '\0';
  return text_right_justify(buffer);
}

int32_t dbs_to_long(const char *text) {
  // On overflow strtol gives the limits of long; where long has 64 bits, the two tests below bring
  // the value into the 32-bit range before the cast.
  long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}
