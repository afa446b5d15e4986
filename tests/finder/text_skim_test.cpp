// text_skim against text_words over the same texts: generated texts full
// of what the scanner reads otherwise than byte for byte (hyphens at line
// ends, UTF-8 letters, combining marks, marks read as blanks, bytes that
// start no character, words cut at 18 letters, dotted words, markers and
// near-markers, control bytes) between long stretches of other words. With
// the skim told after every word that the words so far are done with:
// every word it gives is the one text_words gives at that place; where it
// says it read on, the next word is text_words' next one; and no word it
// passed over (nor one after it said the end) begins with a key or is the
// separator. The same for stretches of the texts, read as a phrase's
// windows are.
#include "finder/text_skim.h"

#include "finder/text_hits.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct cut {
  std::string word;
  int64_t position, start;
};

std::string generated(unsigned seed, const std::string &marker) {
  static const char *const plain[] = {"open", "code", "f", "fr", "soft", "ware", "the", "of",
                                      "program", "notice", "sources", "kernel", "a"};
  static const char *const tricky[] = {
      "free", "FrEe", "software", "fr-\nee", "soft-\r\n  ware", "free-software", "soft-w",
      "free.software", "xxxxxxxxxxxxxxxxxxfree", "xxxxxxxxxxxxxxxxxfreedom", "Z\xc3\xbcrich",
      "zu\xcc\x88rich", "\xef\xbc\xa6\xef\xbd\x92\xef\xbd\x85\xef\xbd\x85",  // fullwidth Free
      "\xef\xac\x81ne", "it\xe2\x80\x99s", "\xce\xb1\xce\xb2\xce\xb3\x66ree", "free\xce\xb1", "\xff",
      "\xc3", "\xe2\x80", "\x01", "\x1a", "-", "--\n", "##", "#x#", "U.S.A", "free!", "_free"};
  static const char *const between[] = {" ", " ", "\n", ", ", ". ", "; ", "(", ") ", "\r\n",
                                        "   \n\n ", "\t", "-", "/"};
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::string text;
  while (text.size() < 400000) {
    // now and then a run of tricky pieces, else a long stretch of others
    if (pick(40) == 0) {
      for (size_t k = 1 + pick(6); k > 0; k--) {
        text += pick(8) == 0 ? marker : tricky[pick(std::size(tricky))];
        text += between[pick(std::size(between))];
      }
    }
    for (size_t k = pick(300); k > 0; k--) {
      text += plain[pick(std::size(plain))];
      text += between[pick(std::size(between))];
    }
  }
  return text;
}

TEST(text_skim, passes_over_only_words_that_do_not_matter) {
  scratch_dir scratch("text_skim_");
  const std::vector<std::string> keys = {"FREE", "SOFTWARE", "ZURICH"};
  ASSERT_TRUE(text_skim::worth_it(keys));
  EXPECT_FALSE(text_skim::worth_it({"FREE", "OF"}));
  const char *const markers[] = {"###", "QQSEP"};
  for (unsigned seed = 1; seed <= 6; seed++) {
    for (const char *marker : markers) {
      std::string path = scratch.path() + "/text.txt";
      std::string bytes = generated(seed, marker);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
      std::FILE *text = std::fopen(path.c_str(), "rb");
      ASSERT_NE(text, nullptr);
      std::vector<cut> all;
      std::map<int64_t, size_t> at_start;
      {
        text_words words(text, marker);
        cut c;
        while (words.next(c.word, c.position, c.start)) {
          at_start[c.start] = all.size();
          all.push_back(c);
        }
      }
      auto matters = [&](const std::string &w) {
        if (w == marker) return true;
        for (const std::string &k : keys) {
          if (w.compare(0, k.size(), k) == 0) return true;
        }
        return false;
      };
      const text_skim::places looked_for(marker, keys);
      text_skim skim(text, looked_for);
      std::vector<bool> given(all.size(), false);
      size_t last = SIZE_MAX, passes = 0, kept = 0;
      bool read_on = false;
      cut c;
      while (true) {
        text_skim::passed passed = skim.pass_over();
        if (passed == text_skim::passed::the_end) break;
        if (passed == text_skim::passed::some) passes++;
        read_on = passed == text_skim::passed::none;
        if (!skim.next(c.word, c.position, c.start)) break;
        auto found = at_start.find(c.start);
        ASSERT_NE(found, at_start.end()) << "seed " << seed << " " << marker << ": a word at " << c.start;
        const cut &same = all[found->second];
        ASSERT_EQ(c.word, same.word) << "seed " << seed << " at " << c.start;
        ASSERT_EQ(c.position, same.position) << "seed " << seed << " at " << c.start;
        if (last != SIZE_MAX) {
          ASSERT_GT(found->second, last);
          if (read_on) {
            ASSERT_EQ(found->second, last + 1) << "seed " << seed << " at " << c.start;
          }
        }
        last = found->second;
        given[last] = true;
        kept++;
      }
      for (size_t i = 0; i < all.size(); i++) {
        if (!given[i]) {
          EXPECT_FALSE(matters(all[i].word)) << "seed " << seed << " " << marker << ": passed over "
                                             << all[i].word << " at " << all[i].start;
        }
      }
      // it did pass over most of the text
      EXPECT_GE(passes, 3u) << seed;
      EXPECT_LT(kept * 4, all.size()) << seed;
      // stretches of it, as a phrase's windows are read: the same within
      // each, up to its end
      std::mt19937 random(seed);
      for (int k = 0; k < 200; k++) {
        int64_t from = static_cast<int64_t>(random() % bytes.size()), to = from + 200 + random() % 3000;
        std::vector<cut> within;
        {
          text_words words(text, marker, from, 512);
          while (words.next(c.word, c.position, c.start) && c.start <= to) within.push_back(c);
        }
        text_skim part(text, marker, &looked_for, from, 512, to + 9);
        std::vector<cut> skimmed;
        bool on = false;
        size_t next = 0;
        while (true) {
          text_skim::passed passed = part.pass_over();
          if (passed == text_skim::passed::the_end) break;
          on = passed == text_skim::passed::none;
          if (!part.next(c.word, c.position, c.start) || c.start > to) break;
          size_t i = next;
          while (i < within.size() && within[i].start != c.start) {
            ASSERT_FALSE(on) << "seed " << seed << " read on past " << within[i].start;
            EXPECT_FALSE(matters(within[i].word)) << "seed " << seed << ": passed over " << within[i].word;
            i++;
          }
          ASSERT_LT(i, within.size()) << "seed " << seed << ": a word at " << c.start;
          ASSERT_EQ(c.word, within[i].word);
          ASSERT_EQ(c.position, within[i].position);
          next = i + 1;
        }
        for (size_t i = next; i < within.size(); i++) {
          EXPECT_FALSE(matters(within[i].word)) << "seed " << seed << ": left " << within[i].word;
        }
      }
      std::fclose(text);
    }
  }
}

}  // namespace
