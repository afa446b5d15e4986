// Control bytes shown for a terminal: C0, DEL and C1 escaped, everything
// else kept; in UTF-8 a well-formed character stays whole unless it is a C1
// control, and malformed bytes are taken one by one.
#include "finder/report.h"

#include <gtest/gtest.h>

namespace {

struct visible_case {
  const char *name;
  std::string text;
  std::string plain;  // shown without UTF-8
  std::string utf8;   // shown in UTF-8
};

[[maybe_unused]] void PrintTo(const visible_case &c, std::ostream *os) { *os << c.name; }

const visible_case visible_cases[] = {
    {"printable_kept", "a b~C:\\DIR\\x.txt", "a b~C:\\DIR\\x.txt", "a b~C:\\DIR\\x.txt"},
    {"c0_and_del", std::string("\0\a\t\x1b[2J\x7f", 8), "\\x00\\x07\\x09\\x1b[2J\\x7f",
     "\\x00\\x07\\x09\\x1b[2J\\x7f"},
    {"c1_bytes", "\x80\x9b\x9f\xa0\xff", "\\x80\\x9b\\x9f\xa0\xff", "\\x80\\x9b\\x9f\xa0\xff"},
    {"utf8_c1_controls", "\xc2\x80\xc2\x9b\xc2\x9f", "\xc2\\x80\xc2\\x9b\xc2\\x9f",
     "\\xc2\\x80\\xc2\\x9b\\xc2\\x9f"},
    // U+00A0, U+0440, U+20AC, U+1F600: continuation bytes in 0x80-0x9F.
    {"utf8_characters_kept", "\xc2\xa0\xd1\x80\xe2\x82\xac\xf0\x9f\x98\x80",
     "\xc2\xa0\xd1\\x80\xe2\\x82\xac\xf0\\x9f\\x98\\x80",
     "\xc2\xa0\xd1\x80\xe2\x82\xac\xf0\x9f\x98\x80"},
    // An overlong C1 (E0 82 9B), a surrogate (ED A0 80), a cut character.
    {"malformed_utf8", "\xe0\x82\x9b\xed\xa0\x80\xe2\x82", "\xe0\\x82\\x9b\xed\xa0\\x80\xe2\\x82",
     "\xe0\\x82\\x9b\xed\xa0\\x80\xe2\\x82"},
};

class visible : public ::testing::TestWithParam<visible_case> {};

TEST_P(visible, escapes_control_bytes) {
  const visible_case &c = GetParam();
  EXPECT_EQ(report_visible(c.text, false), c.plain);
  EXPECT_EQ(report_visible(c.text, true), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(bytes, visible, ::testing::ValuesIn(visible_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
