// The kit's string operations (declared in kit.h): in-place edits of
// NUL-terminated byte strings in caller-owned buffers. They keep no state.
//
// White space means blank, tab, line feed, vertical tab, form feed and
// carriage return, whatever the locale; letter case folding is ASCII only.
#include "ui/kit/kit.h"

#include <cstring>

namespace {

constexpr char TEXT_BLANK = ' ';

bool text_is_space(unsigned char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

unsigned char text_fold(unsigned char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 'a' + 'A') : ch;
}

}  // namespace

// Pads S with blanks up to LENGTH characters or cuts it there; S[LENGTH] is
// NUL afterwards. A negative LENGTH counts as 0. REQUIRES: S holds at least
// LENGTH + 1 bytes.
char *text_set_length(char *s, int length) {
  if (length < 0) length = 0;
  size_t want = static_cast<size_t>(length);
  size_t have = std::strlen(s);
  if (have < want) std::memset(s + have, TEXT_BLANK, want - have);
  s[want] = '\0';
  return s;
}

// Drops trailing white space in place.
char *text_trim_right(char *s) {
  size_t n = std::strlen(s);
  while (n > 0 && text_is_space(static_cast<unsigned char>(s[n - 1]))) n--;
  s[n] = '\0';
  return s;
}

// Drops leading white space, moving the rest (and its NUL) to the front.
char *text_trim_left(char *s) {
  size_t skip = 0;
  while (s[skip] != '\0' && text_is_space(static_cast<unsigned char>(s[skip]))) skip++;
  if (skip > 0) std::memmove(s, s + skip, std::strlen(s + skip) + 1);
  return s;
}

// Moves the trailing blanks of S to its front; the length stays the same.
char *text_right_justify(char *s) {
  size_t n = std::strlen(s);
  size_t kept = n;
  while (kept > 0 && s[kept - 1] == TEXT_BLANK) kept--;
  size_t blanks = n - kept;
  if (blanks > 0 && kept > 0) {
    std::memmove(s + blanks, s, kept);
    std::memset(s, TEXT_BLANK, blanks);
  }
  return s;
}

// Inserts TEXT into S before offset POS; a POS past the end appends, a
// negative one inserts at the front. REQUIRES: S has room for
// strlen(S) + strlen(TEXT) + 1 bytes; TEXT does not overlap S.
char *text_insert(char *s, const char *text, int pos) {
  size_t n = std::strlen(s);
  size_t at = pos < 0 ? 0 : static_cast<size_t>(pos);
  if (at > n) at = n;
  size_t add = std::strlen(text);
  std::memmove(s + at + add, s + at, n - at + 1);
  std::memcpy(s + at, text, add);
  return s;
}

// True when S is empty or holds white space only.
bool text_is_blank(const char *s) {
  for (; *s != '\0'; s++) {
    if (!text_is_space(static_cast<unsigned char>(*s))) return false;
  }
  return true;
}

// The first place in TEXT where NEEDLE stands, a-z counting as A-Z; TEXT
// itself for an empty NEEDLE; nullptr when there is none.
const char *text_find_nocase(const char *needle, const char *text) {
  for (const char *start = text;; start++) {
    size_t i = 0;
    while (needle[i] != '\0' &&
           text_fold(static_cast<unsigned char>(start[i])) ==
               text_fold(static_cast<unsigned char>(needle[i]))) {
      i++;
    }
    if (needle[i] == '\0') return start;
    if (start[i] == '\0') return nullptr;  // TEXT ran out: no later start fits either
  }
}
