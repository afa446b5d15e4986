// The line order: the key comparison against the byte-wise order (both ways
// of making a key, lengths around the key's two words), and the run sorter
// against a sorted model (shared prefixes, duplicates, lines past the
// distribution's depth, blanks, the lines of one word in order and not,
// both line forms).
#include "indexer/line_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Byte order of whole lines, as the standard strings compare them
// (unsigned bytes, a prefix first), reduced to its sign.
int model_order(const std::string &a, const std::string &b) {
  int order = a.compare(b);
  return (order > 0) - (order < 0);
}

// The comparison as a sign, from both directions.
int sign(const line_key &a, const line_key &b) {
  return line_key_less(b, a) - line_key_less(a, b);
}

// LINE followed by 16 bytes of no meaning, for the slack form of the key.
std::string with_slack(const std::string &line) { return line + std::string(LINE_KEY_BYTES, '\x5a'); }

TEST(line_key_less, orders_as_the_bytes_do) {
  const std::vector<std::string> lines = {
      "",
      "A",
      "AB",
      "ABC 00010000",
      "ABCDEFG",          // 7: within the first word
      "ABCDEFGH",         // 8: the first word full
      "ABCDEFGHI",        // 9
      "ABCDEFGHIJKLMNO",  // 15
      "ABCDEFGHIJKLMNOP", // 16: the whole key
      "ABCDEFGHIJKLMNOPQ",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ 00010000",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ 00010001",
      std::string("A\0B", 3),  // a zero byte sorts after the end of "A"
      "@^@ 00010000",
      "DSS00001 00010000",
      "Z",
      "\x80",
      "\xe9T 00010000",
      "\xff",
      "\xff\xff",
  };
  for (const std::string &a : lines) {
    for (const std::string &b : lines) {
      std::string slack_a = with_slack(a), slack_b = with_slack(b);
      line_key plain_a = line_key_of(a), plain_b = line_key_of(b);
      line_key cut_a = line_key_of_slack({slack_a.data(), a.size()});
      line_key cut_b = line_key_of_slack({slack_b.data(), b.size()});
      int expected = model_order(a, b);
      EXPECT_EQ(sign(plain_a, plain_b), expected) << a << " ? " << b;
      EXPECT_EQ(sign(cut_a, cut_b), expected) << a << " ? " << b << " (slack)";
      EXPECT_EQ(sign(plain_a, cut_b), expected) << a << " ? " << b << " (mixed)";
      EXPECT_TRUE(line_key_before(plain_a, plain_b, true) == (expected <= 0));
    }
  }
}

// Random word lines over few letters, so that many share long prefixes or
// are the same, some longer than the distribution goes.
// With BLANKS some bytes are blanks, as between a word and its posting.
std::vector<std::string> random_lines(std::mt19937 &random, size_t count, size_t longest,
                                      bool blanks = false) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    std::string line(random() % (longest + 1), 'A');
    for (char &c : line) c = static_cast<char>("AB\x7f\x80\xff "[random() % (blanks ? 6 : 5)]);
    lines.push_back(line);
  }
  return lines;
}

// Word lines as a run holds them: the lines of one word in ascending order
// of their postings, as the scanner gives them, or not (a posting's
// document half that went past its 16 bits), and words of which one
// begins another.
std::vector<std::string> word_lines(std::mt19937 &random, size_t count, bool in_order) {
  const char *words[] = {"THE", "THEN", "THE_", "TH", "ZEBRA", "A1"};
  std::vector<std::string> lines;
  unsigned posting[6] = {};
  for (size_t i = 0; i < count; ++i) {
    size_t w = random() % 6;
    posting[w] += 1 + random() % 3;
    unsigned value = in_order ? posting[w] : static_cast<unsigned>(random() % 0x10000);
    char line[32];
    std::snprintf(line, sizeof line, "%s %08x", words[w], value);
    lines.push_back(line);
  }
  return lines;
}

TEST(line_sorter, sorts_as_the_model_does) {
  constexpr size_t SLOT = 48;
  std::mt19937 random(20261225);
  line_sorter sorter(8000);
  for (size_t count : {0u, 1u, 2u, 63u, 64u, 65u, 500u, 8000u}) {
    // forms 0-2: random bytes up to 3, 20 and SLOT - 1; 3: with blanks;
    // 4 and 5: word lines, one word's in order and not
    for (int form = 0; form < 6; ++form) {
      const size_t longest = form < 3 ? std::array<size_t, 3>{3, 20, SLOT - 1}[form] : 20;
      std::vector<std::string> lines = form < 4 ? random_lines(random, count, longest, form == 3)
                                                : word_lines(random, count, form == 4);
      std::vector<std::string> model = lines;
      std::sort(model.begin(), model.end());

      std::vector<std::string> texts = lines;
      std::vector<char *> refs;
      for (std::string &t : texts) refs.push_back(t.data());
      sorter.sort(refs.data(), refs.size());
      EXPECT_EQ(std::vector<std::string>(refs.begin(), refs.end()), model)
          << count << " lines up to " << longest;

      std::vector<char> slots(count * SLOT, '\0');
      refs.clear();
      for (size_t i = 0; i < count; ++i) {
        char *slot = slots.data() + i * SLOT;
        std::copy(lines[i].begin(), lines[i].end(), slot);
        refs.push_back(slot);
      }
      sorter.sort_slots(refs.data(), refs.size(), SLOT);
      EXPECT_EQ(std::vector<std::string>(refs.begin(), refs.end()), model)
          << count << " slot lines up to " << longest;
    }
  }
}

}  // namespace
