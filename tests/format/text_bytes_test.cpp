// The bytes of a text: letters and digits, and the two line-end rules,
// which differ only at Ctrl-Z.
#include "format/text_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(text_bytes, ascii_letters_and_digits_only) {
  int count = 0;
  for (int b = 0; b < 256; ++b) count += is_ascii_alnum(static_cast<unsigned char>(b));
  EXPECT_EQ(count, 62);
  EXPECT_TRUE(is_ascii_alnum('0') && is_ascii_alnum('9') && is_ascii_alnum('a') && is_ascii_alnum('Z'));
  EXPECT_FALSE(is_ascii_alnum('_') || is_ascii_alnum('/') || is_ascii_alnum('@'));
  EXPECT_FALSE(is_ascii_alnum(static_cast<char>(0xC4)));  // a high byte given as a char
}

TEST(text_bytes, line_ends) {
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    bool line_break = b == '\n' || b == '\r';
    EXPECT_EQ(text_line_break(c), line_break) << b;
    EXPECT_EQ(text_line_end(c), line_break || b == 0x1a) << b;
  }
}

}  // namespace
