// dbstring: one table of cases per operation. Each case runs in a roomy
// buffer whose bytes past the expected result must stay untouched; the
// operations that take temporary copies must give them all back.
#include "ui/util/dbstring.h"

#include "ui/kit/backend.h"
#include "ui/kit/kit.h"
#include "ui/util/tagmem.h"
#include "ui/util/util_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Every text and every expected result must fit with its terminator; the widest field here is 40,
// which needs 41 bytes.
constexpr size_t BUFFER_SIZE = 96;
// A stray write of this same character would go unseen, so no field case pads with it.
constexpr char GUARD = '#';

// TEXT in a buffer of guard bytes.
struct buffer {
  char bytes[BUFFER_SIZE];
  // The guard goes in first and strcpy then lays the text and its terminator over it, so the guard
  // bytes start at strlen(text) + 1. The text must be shorter than BUFFER_SIZE.
  explicit buffer(const char *text) {
    std::memset(bytes, GUARD, sizeof bytes);
    std::strcpy(bytes, text);
  }
  // No byte from OFFSET on was written.
  bool untouched_from(size_t offset) const {
    // Compares up to the end of the buffer, so a write anywhere in the rest is caught, not just
    // one next to the text.
    for (size_t i = offset; i < BUFFER_SIZE; i++) {
      if (bytes[i] != GUARD) return false;
    }
    return true;
  }
};

// A field operation (center, left or right justify) case.
struct field_case {
  const char *text;
  // The field's size without the terminator. In the tables below, 0 is the width that is refused.
  uint16_t width;
  char pad;
  const char *expected;  // nullptr: the operation refuses and leaves the text
};

// Runs OP over CASES, checking the result, the untouched bytes past the field
// and that the tagged allocator holds no more than before.
void run_field_cases(char *(*op)(char *, uint16_t, char), const field_case *cases, size_t count) {
  // Each case gets a new buffer, so a failed one cannot spoil the next.
  for (size_t i = 0; i < count; i++) {
    const field_case &c = cases[i];
    SCOPED_TRACE(std::string("\"") + c.text + "\" width " + std::to_string(c.width));
    buffer b(c.text);
    // The count is compared with its value before the call, so a temporary copy that was not given
    // back shows up at the case that leaked it.
    uint32_t live_before = tagmem_live_bytes();
    char *result = op(b.bytes, c.width, c.pad);
    EXPECT_EQ(tagmem_live_bytes(), live_before);
    // Stricter than the byte count: no tagged block may be left at all, so code that runs before
    // these cases must not leave one either.
    EXPECT_EQ(tagmem_newest_block(), nullptr);
    if (c.expected == nullptr) {
      EXPECT_EQ(result, nullptr);
      EXPECT_STREQ(b.bytes, c.text);
      continue;
    }
    EXPECT_EQ(result, b.bytes);
    EXPECT_STREQ(b.bytes, c.expected);
    // A text longer than its field leaves old bytes behind the new terminator, so the guard is
    // checked past the longer of the two. For 12 characters cut to width 9 that is from offset
    // max(12, 9) + 1 = 13.
    EXPECT_TRUE(b.untouched_from(std::max<size_t>(std::strlen(c.text), c.width) + 1));
  }
}

// Blanks at both ends, tabs and line ends included, go before the width is applied. "abc" in 8
// leaves 5 pads, 3 left and 2 right; 12 characters in 9 lose 3, 2 left and 1 right. The odd one
// falls on the left both times.
TEST(Dbstring, CenterTrimsThenCentresOrCuts) {
  const field_case cases[] = {
      {"  abc  ", 8, '-', "---abc--"},
      {"0123456789AB", 9, ' ', "23456789A"},  // two cut on the left, one on the right
      {"abcd", 3, '.', "bcd"},
      {"     ", 5, ' ', "     "},
      {"", 3, '+', "+++"},
      {"End of File", 40, ' ', "               End of File              "},
      {"ab", 5, '*', "**ab*"},                 // the odd pad goes left
      {"abc", 3, '.', "abc"},
      {"\tx\r\n", 3, '.', ".x."},
      {"abc", 0, '.', nullptr},
  };
  run_field_cases(dbs_center, cases, std::size(cases));
}

// Trims both ends first, then pads on the right or cuts there: "abcdef" in 3 keeps "abc".
TEST(Dbstring, LeftJustify) {
  const field_case cases[] = {
      {"  ab ", 5, '.', "ab..."}, {"abcdef", 3, '.', "abc"}, {"", 2, '.', ".."},
      {"ab", 2, '.', "ab"},       {"ab", 0, '.', nullptr},
  };
  run_field_cases(dbs_left_justify, cases, std::size(cases));
}

// The mirror of left justify: a text too long keeps its end, so "abcdef" in 3 gives "def". Blanks
// between words stay, and a text of blanks only becomes pads only.
TEST(Dbstring, RightJustify) {
  const field_case cases[] = {
      {"  ab ", 5, '.', "...ab"}, {"abcdef", 3, '.', "def"}, {"   ", 4, '*', "****"},
      {"abc", 3, '.', "abc"},     {"a b", 6, ' ', "   a b"}, {"ab", 0, '.', nullptr},
  };
  run_field_cases(dbs_right_justify, cases, std::size(cases));
}

// Fill writes the given number of characters and a terminator over whatever was there. A count of
// 0 gives an empty string and is not refused, unlike a width of 0 in the field operations.
TEST(Dbstring, FillAndTrim) {
  buffer f("xyz");
  EXPECT_STREQ(dbs_fill(f.bytes, 2, '#'), "##");
  EXPECT_EQ(f.bytes[2], '\0');
  buffer zero("xyz");
  EXPECT_STREQ(dbs_fill(zero.bytes, 0, '#'), "");
  buffer t("  \t a b \r\n");
  EXPECT_STREQ(dbs_trim(t.bytes), "a b");
  buffer blank(" \t ");
  EXPECT_STREQ(dbs_trim(blank.bytes), "");
}

// Words count from 1 and only spaces part them, so "a\tb" is a single word and its word 2 is
// missing. In "ab   cd ef" word 3 starts at offset 8. Word 0 and a number past the last word give
// -1.
TEST(Dbstring, WordOffset) {
  const struct {
    const char *text;
    uint16_t n;
    int16_t expected;
  } cases[] = {
      {"  ab", 1, 2},   {"a\tb", 2, -1},        {"ab cd  ", 3, -1}, {"ab cd", 2, 3},
      {"ab   cd ef", 3, 8}, {"x", 1, 0},      {"", 1, -1},        {"   ", 1, -1},
      {"ab", 0, -1},    {"ab cd", 65535, -1}, {" ab ", 2, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(dbs_word_offset(c.text, c.n), c.expected) << '"' << c.text << "\" word " << c.n;
  }
}

// Skips spaces, then the word, and stops on the byte after it. From offset 2 of "ab cd" it passes
// the blank and "cd" and ends at 5; with no word left it ends on the terminator.
TEST(Dbstring, NextWordStopsAfterTheWord) {
  const struct {
    const char *text;
    int from, expected;
  } cases[] = {{"  ab cd", 0, 4}, {"ab", 0, 2}, {"   ", 0, 3}, {"", 0, 0}, {"ab cd", 2, 5},
               {"a\tb c", 0, 3}};
  for (const auto &c : cases) {
    // The difference is taken from the start of the text, not from the starting point, so the
    // expected values are offsets in the whole text.
    EXPECT_EQ(dbs_next_word(c.text + c.from) - c.text, c.expected) << '"' << c.text << '"';
  }
}

// The first match wins. Looking for the null character gives -1, where strchr would find the
// terminator.
TEST(Dbstring, IndexOf) {
  EXPECT_EQ(dbs_index_of("[HOME]=TOP", '='), 6);
  EXPECT_EQ(dbs_index_of("[PgUp]", '='), -1);
  EXPECT_EQ(dbs_index_of("a=b=c", '='), 1);
  EXPECT_EQ(dbs_index_of("abc", '\0'), -1);
  EXPECT_EQ(dbs_index_of("", 'a'), -1);
}

// An empty text passes both checks, as it holds no character that breaks the rule. A tab is not a
// space here.
TEST(Dbstring, AllSpacesAndAllZeros) {
  EXPECT_EQ(dbs_all_spaces(""), 1);
  EXPECT_EQ(dbs_all_spaces("   "), 1);
  EXPECT_EQ(dbs_all_spaces(" a "), 0);
  EXPECT_EQ(dbs_all_spaces("\t"), 0);
  EXPECT_EQ(dbs_all_zeros(""), 1);
  EXPECT_EQ(dbs_all_zeros("000"), 1);
  EXPECT_EQ(dbs_all_zeros("0 0"), 0);
  EXPECT_EQ(dbs_all_zeros("0a"), 0);
}

// An edit that takes a text and numbers: text in, text out (nullptr: refused,
// the text left as it was).
struct edit_case {
  const char *name;
  const char *text;
  // Lambdas without captures convert to this plain pointer, so operations with different
  // parameters fit one table, each with its numbers written inside.
  char *(*edit)(char *);
  const char *expected;
};

// Deleting a word keeps the blanks on both sides, hence two in "ab  ef". Replacing goes on behind
// the inserted text: "aaa" with "a" made "aa" ends at six letters instead of matching its own
// output for ever. Squeezing drops spaces at the ends and turns each inner run into the given
// number of fill characters, 0 joining the words.
TEST(Dbstring, EditsInPlace) {
  const edit_case cases[] = {
      {"replace char", "a-b-c", [](char *s) { return dbs_replace_char(s, '-', '+'); }, "a+b+c"},
      {"delete 2nd", "ab cd ef", [](char *s) { return dbs_delete_word(s, 2); }, "ab  ef"},
      {"delete 1st", "ab cd ef", [](char *s) { return dbs_delete_word(s, 1); }, " cd ef"},
      {"delete last", "ab cd ef", [](char *s) { return dbs_delete_word(s, 3); }, "ab cd "},
      {"delete after blanks", "  ab", [](char *s) { return dbs_delete_word(s, 1); }, "  "},
      {"delete missing", "ab cd", [](char *s) { return dbs_delete_word(s, 3); }, nullptr},
      {"delete 0th", "ab cd", [](char *s) { return dbs_delete_word(s, 0); }, nullptr},
      {"drop 2", "abcdef", [](char *s) { return dbs_drop_left(s, 2); }, "cdef"},
      {"drop all", "abcdef", [](char *s) { return dbs_drop_left(s, 6); }, ""},
      {"drop more", "abc", [](char *s) { return dbs_drop_left(s, 10); }, ""},
      {"drop none", "abc", [](char *s) { return dbs_drop_left(s, 0); }, "abc"},
      {"replace grows", "a.b.c", [](char *s) { return dbs_replace_all(s, ".", "::"); }, "a::b::c"},
      {"replace searches after the insert", "aaa", [](char *s) { return dbs_replace_all(s, "a", "aa"); },
       "aaaaaa"},
      {"replace by nothing", "abcabc", [](char *s) { return dbs_replace_all(s, "abc", ""); }, ""},
      {"replace joins", "abab", [](char *s) { return dbs_replace_all(s, "ab", "b"); }, "bb"},
      {"replace missing", "xyz", [](char *s) { return dbs_replace_all(s, "q", "r"); }, "xyz"},
      {"replace empty find", "xyz", [](char *s) { return dbs_replace_all(s, "", "r"); }, "xyz"},
      {"squeeze", "  a   b c  ", [](char *s) { return dbs_squeeze_spaces(s, 1, ' '); }, "a b c"},
      {"squeeze widens", "a  b", [](char *s) { return dbs_squeeze_spaces(s, 2, '_'); }, "a__b"},
      {"squeeze away", "a b", [](char *s) { return dbs_squeeze_spaces(s, 0, 'x'); }, "ab"},
      {"squeeze empty", "  ", [](char *s) { return dbs_squeeze_spaces(s, 1, ' '); }, ""},
      {"squeeze tab", "a\t b", [](char *s) { return dbs_squeeze_spaces(s, 1, '-'); }, "a\t-b"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    buffer b(c.text);
    uint32_t live_before = tagmem_live_bytes();
    char *result = c.edit(b.bytes);
    EXPECT_EQ(tagmem_live_bytes(), live_before);
    if (c.expected == nullptr) {
      EXPECT_EQ(result, nullptr);
      EXPECT_STREQ(b.bytes, c.text);
    } else {
      EXPECT_EQ(result, b.bytes);
      EXPECT_STREQ(b.bytes, c.expected);
      // Edits may grow or shrink the text, so the longer length counts: "a.b.c" becoming "a::b::c"
      // is checked from 7 + 1 = 8.
      EXPECT_TRUE(b.untouched_from(std::max(std::strlen(c.text), std::strlen(c.expected)) + 1));
    }
  }
}

// The terminator is not counted, so asking for the null character gives 0.
TEST(Dbstring, CountChar) {
  EXPECT_EQ(dbs_count_char("a-b--c", '-'), 3);
  EXPECT_EQ(dbs_count_char("abc", '\0'), 0);
  EXPECT_EQ(dbs_count_char("", 'a'), 0);
}

// The pattern must cover the whole text and case matters. A star takes any run, an empty one too,
// while a question mark needs exactly one character. "*ab" against "aab" needs a second try: the
// star first takes nothing, "ab" fails at the second letter, and the star must then take one "a".
TEST(Dbstring, MatchWildcard) {
  const struct {
    const char *pattern, *text;
    int expected;
  } cases[] = {
      {"*", "", 1},          {"", "", 1},               {"", "a", 0},
      {"a*c", "abbbc", 1},   {"a*c", "abcd", 0},        {"?", "", 0},
      {"??", "ab", 1},       {"*.txt", "file.txt", 1},  {"*.txt", "file.TXT", 0},
      {"a*b*c", "aXbYbZc", 1}, {"*a", "bbb", 0},        {"**", "x", 1},
      {"a?c*", "abcdef", 1}, {"*ab", "aab", 1},         {"a", "A", 0},
      {"*?", "", 0},         {"a*", "a", 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(dbs_match_wildcard(c.pattern, c.text), c.expected) << c.pattern << " ~ " << c.text;
  }
}

// A copy starts at word n and keeps the blanks between words as they stand. A count past the last
// word copies what there is, and a count of 0 gives an empty string; only a missing first word
// gives null.
TEST(Dbstring, WordsCopiedMeasuredAndCounted) {
  const char *text = "ab  cd ef gh";
  const struct {
    uint16_t n, count;
    const char *expected;  // nullptr: no such word
  } copies[] = {{2, 2, "cd ef"}, {1, 1, "ab"}, {3, 5, "ef gh"}, {5, 1, nullptr},
                {0, 1, nullptr}, {1, 0, ""},   {1, 2, "ab  cd"}};
  for (const auto &c : copies) {
    buffer destination("");
    char *result = dbs_copy_words(text, c.n, c.count, destination.bytes);
    if (c.expected == nullptr) {
      EXPECT_EQ(result, nullptr) << c.n;
    } else {
      EXPECT_EQ(result, destination.bytes);
      EXPECT_STREQ(destination.bytes, c.expected) << c.n << "," << c.count;
    }
  }
  // With more words asked for than exist, the copy ends with the last word and leaves the trailing
  // blanks out.
  buffer trailing("");
  EXPECT_STREQ(dbs_copy_words("ab cd  ", 2, 3, trailing.bytes), "cd");

  // A tab belongs to its word, so "a\tb" measures 3. A missing word and word 0 give -1, which
  // tells them from any real length.
  EXPECT_EQ(dbs_word_length("ab  cde f", 2), 3);
  EXPECT_EQ(dbs_word_length("ab  cde f", 4), -1);
  EXPECT_EQ(dbs_word_length("a\tb c", 1), 3);
  EXPECT_EQ(dbs_word_length("a b", 0), -1);

  // A text of spaces and tabs only has no words, yet a tab standing apart after a word counts as
  // one, so "x \t" has 2.
  const struct {
    const char *text;
    uint16_t words;
  } counts[] = {{"", 0}, {"   ", 0}, {" \t ", 0}, {"a", 1}, {"  a  b  ", 2}, {"a\tb", 1},
                {"x \t", 2}};
  for (const auto &c : counts) EXPECT_EQ(dbs_word_count(c.text), c.words) << '"' << c.text << '"';
}

// Numbers are right-aligned with spaces. A field too narrow keeps the leading characters, so
// 123456 in 3 reads "123", and a width of 0 writes only the terminator.
TEST(Dbstring, FormatLong) {
  const struct {
    int32_t value;
    uint16_t width;
    const char *expected;
  } cases[] = {{5, 3, "  5"},     {-12, 5, "  -12"}, {123456, 3, "123"}, {0, 1, "0"},
               {INT32_MIN, 11, "-2147483648"},     {7, 0, ""},         {42, 2, "42"}};
  for (const auto &c : cases) {
    buffer b("");
    EXPECT_EQ(dbs_format_long(b.bytes, c.value, c.width), b.bytes);
    EXPECT_STREQ(b.bytes, c.expected) << c.value << " in " << c.width;
    EXPECT_TRUE(b.untouched_from(c.width + 1u));
  }
}

// Reads past leading spaces and a sign and stops at the first character that is no digit. Without
// digits the result is 0, and values out of range are held at the nearest limit.
TEST(Dbstring, ToLong) {
  const struct {
    const char *text;
    int32_t expected;
  } cases[] = {{"123", 123},   {"  -45xyz", -45}, {"abc", 0},  {"+7", 7},
               {"", 0},        {"2147483647", INT32_MAX},     {"99999999999", INT32_MAX},
               {"-99999999999", INT32_MIN}};
  for (const auto &c : cases) EXPECT_EQ(dbs_to_long(c.text), c.expected) << c.text;
}

// Ends the process itself, so the allocation check's own message never follows; the pattern in the
// test below matches the whole output to show that.
void announce_no_memory() {
  std::fputs("hook: no memory\n", stderr);
  std::exit(UTIL_EXIT_NO_MEMORY);
}

// When the tagged allocator yields nothing for a temporary copy, the
// allocation check runs the program's hook (the browser's box and status 99);
// without one it says so on standard error and ends with status 99.
TEST(DbstringDeathTest, NoMemoryForACopyRunsTheHookOrEndsWithStatus99) {
  // In this style the child is forked and runs the statement at once. The hook and the failing
  // request are set in the child only, so neither reaches the next check or later tests.
  GTEST_FLAG_SET(death_test_style, "fast");
  buffer b("a  b");
  EXPECT_EXIT(
      {
        util_set_out_of_memory_hook(announce_no_memory);
        tagmem_fail_request(1);
        dbs_center(b.bytes, 9, ' ');
      },
      ::testing::ExitedWithCode(99), "^hook: no memory\n$");
  EXPECT_EXIT(
      {
        util_set_out_of_memory_hook(nullptr);
        tagmem_fail_request(1);
        dbs_center(b.bytes, 9, ' ');
      },
      ::testing::ExitedWithCode(99), "^No More Memory Available\n$");
}

// Sets no hook of its own and matches any output: only the exit status counts here, for each
// operation in the table.
TEST(DbstringDeathTest, NoMemoryForACopyEndsWithStatus99) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const struct {
    const char *name;
    char *(*op)(char *);
  } cases[] = {
      {"center", [](char *s) { return dbs_center(s, 9, ' '); }},
      {"right justify", [](char *s) { return dbs_right_justify(s, 9, ' '); }},
      {"squeeze", [](char *s) { return dbs_squeeze_spaces(s, 1, ' '); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Attached before the fork, so the child inherits the backend with its queued key. The child
    // uses up its own copy, and each case starts with a new backend.
    memory_backend backend;
    kit_attach(&backend);
    backend.push_key(KC_ENTER, 1);  // typed once the box is up
    buffer b("a  b");
    EXPECT_EXIT(
        {
          tagmem_fail_request(1);
          c.op(b.bytes);
        },
        ::testing::ExitedWithCode(99), "");
    // The backend ends with this pass of the loop, so the kit must let go of it first.
    kit_attach(nullptr);
  }
}

}  // namespace
