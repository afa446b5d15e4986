// The kit's in-place string operations, one table of cases per operation.
#include "ui/kit/kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A buffer with room to spare and a guard byte pattern after the text, so a
// write past the expected end shows up.
struct text_buffer {
  static constexpr size_t SIZE = 64;
  char bytes[SIZE];
  explicit text_buffer(const char *text) {
    std::memset(bytes, '#', SIZE);
    std::strcpy(bytes, text);
  }
  // True when every byte from OFFSET on still holds the guard.
  bool untouched_from(size_t offset) const {
    for (size_t i = offset; i < SIZE; i++) {
      if (bytes[i] != '#') return false;
    }
    return true;
  }
};

struct set_length_case {
  const char *text;
  int length;
  const char *expected;
};

TEST(KitText, SetLengthPadsOrCuts) {
  const set_length_case cases[] = {
      {"abc", 6, "abc   "}, {"abcdef", 3, "abc"}, {"abc", 3, "abc"},
      {"", 2, "  "},         {"abc", 0, ""},       {"abc", -4, ""},
  };
  for (const auto &c : cases) {
    text_buffer b(c.text);
    EXPECT_STREQ(text_set_length(b.bytes, c.length), c.expected) << c.text << " " << c.length;
    size_t end = std::max(std::strlen(c.text) + 1, std::strlen(c.expected) + 1);
    EXPECT_TRUE(b.untouched_from(end)) << c.text;
  }
}

struct trim_case {
  const char *text;
  const char *right;  // after text_trim_right
  const char *left;   // after text_trim_left
};

TEST(KitText, TrimDropsEveryKindOfWhiteSpace) {
  const trim_case cases[] = {
      {"  ab c  ", "  ab c", "ab c  "},
      {"\t\n\v\f\r x", "\t\n\v\f\r x", "x"},
      {"x \t\n\v\f\r", "x", "x \t\n\v\f\r"},
      {"   ", "", ""},
      {"", "", ""},
      {"abc", "abc", "abc"},
      {"\x01" "a\x01", "\x01" "a\x01", "\x01" "a\x01"},  // control bytes are not white space
      {"\xa0z\xa0", "\xa0z\xa0", "\xa0z\xa0"},            // nor is byte 0xA0
  };
  for (const auto &c : cases) {
    text_buffer r(c.text), l(c.text);
    EXPECT_STREQ(text_trim_right(r.bytes), c.right) << '"' << c.text << '"';
    EXPECT_STREQ(text_trim_left(l.bytes), c.left) << '"' << c.text << '"';
    EXPECT_TRUE(l.untouched_from(std::strlen(c.text) + 1));
  }
}

TEST(KitText, RightJustifyMovesTrailingBlanksToTheFront) {
  const struct {
    const char *text, *expected;
  } cases[] = {
      {"12   ", "   12"}, {"12", "12"},   {"   ", "   "}, {"", ""},
      {" a b ", "  a b"},  {"a\t ", " a\t"},  // only blanks move; the tab is text
  };
  for (const auto &c : cases) {
    text_buffer b(c.text);
    EXPECT_STREQ(text_right_justify(b.bytes), c.expected) << '"' << c.text << '"';
  }
}

TEST(KitText, InsertAtEveryPlace) {
  const struct {
    const char *text, *insert;
    int pos;
    const char *expected;
  } cases[] = {
      {"abc", "XY", 0, "XYabc"}, {"abc", "XY", 1, "aXYbc"}, {"abc", "XY", 3, "abcXY"},
      {"abc", "XY", 9, "abcXY"},  // past the end appends
      {"abc", "XY", -2, "XYabc"}, {"", "XY", 0, "XY"},      {"abc", "", 1, "abc"},
  };
  for (const auto &c : cases) {
    text_buffer b(c.text);
    EXPECT_STREQ(text_insert(b.bytes, c.insert, c.pos), c.expected) << c.text << " @" << c.pos;
    EXPECT_TRUE(b.untouched_from(std::strlen(c.expected) + 1));
  }
}

TEST(KitText, IsBlank) {
  EXPECT_TRUE(text_is_blank(""));
  EXPECT_TRUE(text_is_blank(" \t\r\n\v\f"));
  EXPECT_FALSE(text_is_blank("  .  "));
  EXPECT_FALSE(text_is_blank("\x01"));
}

TEST(KitText, FindNocase) {
  const struct {
    const char *needle, *text;
    int offset;  // -1: not found
  } cases[] = {
      {"end", "The END of it", 4}, {"END", "the end", 4},    {"b", "abcb", 1},
      {"abc", "ab", -1},           {"x", "", -1},            {"", "abc", 0},
      {"[s]", "x[S]=", 1},         {"@", "`", -1},           // only letters fold
      {"\xe4", "\xc4", -1},        {"aab", "aaab", 1},       {"ab", "xxab", 2},
  };
  for (const auto &c : cases) {
    const char *hit = text_find_nocase(c.needle, c.text);
    if (c.offset < 0) {
      EXPECT_EQ(hit, nullptr) << c.needle << " in " << c.text;
    } else {
      EXPECT_EQ(hit, c.text + c.offset) << c.needle << " in " << c.text;
    }
  }
}

}  // namespace
