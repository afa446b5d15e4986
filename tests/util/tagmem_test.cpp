// Tagged allocator: chain order and totals, the dump format, tag errors on
// damaged and stale blocks (death tests checking the exact standard error
// text), reallocation and the heap-failure paths.
#include "ui/util/tagmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The dump as a string.
std::string dump_text() {
  char *bytes = nullptr;
  size_t length = 0;
  FILE *out = open_memstream(&bytes, &length);
  tagmem_dump(out);
  // The buffer pointer and length are only final once the stream is flushed or closed, so the
  // close has to come before the string is built.
  std::fclose(out);
  std::string text(bytes, length);
  // The C library allocated this buffer with malloc, so it goes back through free and never
  // appears in the tagged chain being dumped.
  std::free(bytes);
  return text;
}

// Builds the line expected for a tag error. The address in it is that of the block's header, not
// the pointer the caller holds, and the file and line are those of the failing call.
std::string error_line(void *block, const char *file, int line) {
  char text[128];
  std::snprintf(text, sizeof text, "Memory tag error - %p - %s(%d)\n",
                static_cast<void *>(tagmem_header_of(block)), file, line);
  return text;
}

// Matches a standard error text that begins with PREFIX.
class prefix_matcher : public ::testing::MatcherInterface<const std::string &> {
 public:
  explicit prefix_matcher(std::string prefix) : prefix_(std::move(prefix)) {}
  bool MatchAndExplain(const std::string &text, ::testing::MatchResultListener *) const override {
    // A text shorter than the prefix compares unequal, so truncated output is not accepted.
    return text.compare(0, prefix_.size(), prefix_) == 0;
  }
  void DescribeTo(std::ostream *os) const override { *os << "starts with \"" << prefix_ << '"'; }

 private:
  std::string prefix_;
};
::testing::Matcher<const std::string &> starts_with(std::string prefix) {
  // MakeMatcher takes ownership of the new object, so nothing here deletes it.
  return ::testing::MakeMatcher(new prefix_matcher(std::move(prefix)));
}

class TagmemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Death tests fork, so addresses printed by the child are the parent's.
    GTEST_FLAG_SET(death_test_style, "fast");
    tagmem_reset();
  }
  // The chain and its total are shared by all tests in the process, so they are reset after a test
  // as well as before it.
  void TearDown() override { tagmem_reset(); }
};

using TagmemDeathTest = TagmemTest;

TEST_F(TagmemTest, ZeroByteBlockIsValidAndListed) {
  void *block = tagmem_alloc(0, "zero.c", 3);
  ASSERT_NE(block, nullptr);
  // The block counts nothing towards the total but still has a header in the chain, which is why
  // the dump lists it with size 0.
  EXPECT_EQ(tagmem_live_bytes(), 0u);
  EXPECT_EQ(dump_text(),
            "Index   Size  File(Line) - total size 0\n"
            "0          0  zero.c(3)\n");
  tagmem_free(block, "zero.c", 4);
  EXPECT_EQ(tagmem_newest_block(), nullptr);
}

TEST_F(TagmemTest, NewestBlockIsNumberZero) {
  void *ten = tagmem_alloc(10, "a.c", 1);
  void *twenty = tagmem_alloc(20, "b.c", 2);
  EXPECT_EQ(tagmem_live_bytes(), 30u);
  EXPECT_EQ(dump_text(),
            "Index   Size  File(Line) - total size 30\n"
            "0         20  b.c(2)\n"
            "1         10  a.c(1)\n");
  tagmem_free(twenty, "b.c", 3);
  EXPECT_EQ(tagmem_live_bytes(), 10u);
  EXPECT_EQ(tagmem_newest_block(), tagmem_header_of(ten));
  EXPECT_EQ(dump_text(),
            "Index   Size  File(Line) - total size 10\n"
            "0         10  a.c(1)\n");
  tagmem_free(ten, "a.c", 4);
}

TEST_F(TagmemTest, DumpColumnsForWideNumbersAndSizes) {
  std::vector<void *> blocks;
  // The first block is the oldest and ends up as number 10 behind ten one-byte blocks, which gives
  // the total of 65000 + 10 = 65010. The line number -5 checks that it is printed as signed.
  for (int i = 0; i < 11; i++) blocks.push_back(tagmem_alloc(i == 0 ? 65000 : 1, "f", -5));
  std::string dump = dump_text();
  EXPECT_NE(dump.find("Index   Size  File(Line) - total size 65010\n"), std::string::npos);
  EXPECT_NE(dump.find("\n9          1  f(-5)\n"), std::string::npos);
  // Number and size together fill twelve characters in both rows: "9" is followed by ten blanks
  // and one digit, "10" by five blanks and five digits.
  EXPECT_NE(dump.find("\n10     65000  f(-5)\n"), std::string::npos);
  for (void *b : blocks) tagmem_free(b, "f", 0);
}

struct free_case {
  const char *name;
  int freed;  // which of the three blocks (0 oldest .. 2 newest) is freed
  const char *dump;
};

TEST_F(TagmemTest, FreeingAnyBlockKeepsTheChain) {
  const free_case cases[] = {
      {"oldest", 0,
       "Index   Size  File(Line) - total size 5\n"
       "0          3  c(30)\n"
       "1          2  b(20)\n"},
      {"middle", 1,
       "Index   Size  File(Line) - total size 4\n"
       "0          3  c(30)\n"
       "1          1  a(10)\n"},
      {"newest", 2,
       "Index   Size  File(Line) - total size 3\n"
       "0          2  b(20)\n"
       "1          1  a(10)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Sizes 1, 2 and 3 make each total identify the freed block: 6 less 1, 2 or 3 leaves 5, 4 or
    // 3.
    void *blocks[3] = {tagmem_alloc(1, "a", 10), tagmem_alloc(2, "b", 20),
                       tagmem_alloc(3, "c", 30)};
    tagmem_free(blocks[c.freed], "x", 1);
    EXPECT_EQ(dump_text(), c.dump);
    // The links agree in both directions.
    tagmem_header *newest = tagmem_newest_block();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->newer, nullptr);
    ASSERT_NE(newest->older, nullptr);
    EXPECT_EQ(newest->older->newer, newest);
    EXPECT_EQ(newest->older->older, nullptr);
    for (int i = 0; i < 3; i++) {
      if (i != c.freed) tagmem_free(blocks[i], "x", 2);
    }
    EXPECT_EQ(tagmem_newest_block(), nullptr);
    EXPECT_EQ(tagmem_live_bytes(), 0u);
  }
}

TEST_F(TagmemTest, LiveBytesExceedSixteenBits) {
  void *a = tagmem_alloc(40000, "big", 1);
  void *b = tagmem_alloc(40000, "big", 2);
  void *c = tagmem_alloc(65535, "big", 3);
  ASSERT_TRUE(a && b && c);
  // 40000 + 40000 + 65535 = 145535, more than a 16-bit total could hold, although each single size
  // fits in 16 bits.
  EXPECT_EQ(tagmem_live_bytes(), 145535u);
  std::memset(c, 0x77, 65535);  // every byte asked for is usable
  tagmem_free(b, "big", 4);
  EXPECT_EQ(tagmem_live_bytes(), 105535u);
  tagmem_free(a, "big", 5);
  tagmem_free(c, "big", 6);
}

TEST_F(TagmemTest, BlocksAreAlignedForAnyType) {
  std::vector<void *> blocks;
  // Sizes 0 to 39 include many that are no multiple of the alignment, so a block's size must not
  // influence where the next one starts. The distance from header to data is the same for each
  // size.
  for (uint16_t size = 0; size < 40; size++) {
    void *b = tagmem_alloc(size, "al", 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u) << size;
    EXPECT_EQ(static_cast<char *>(b) - reinterpret_cast<char *>(tagmem_header_of(b)),
              static_cast<ptrdiff_t>(TAGMEM_HEADER_SIZE));
    blocks.push_back(b);
  }
  for (void *b : blocks) tagmem_free(b, "al", 2);
}

TEST_F(TagmemTest, ReallocKeepsContentsAndBecomesNewest) {
  auto *text = static_cast<char *>(tagmem_alloc(6, "r", 1));
  void *other = tagmem_alloc(4, "o", 2);
  std::memcpy(text, "hello", 6);
  // The block was the older of the two; reallocating makes it number 0 and records the file and
  // line of this call in place of those of the first allocation.
  auto *grown = static_cast<char *>(tagmem_realloc(text, 3000, "r", 3));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "hello");
  EXPECT_EQ(tagmem_live_bytes(), 3004u);
  EXPECT_EQ(dump_text(),
            "Index   Size  File(Line) - total size 3004\n"
            "0       3000  r(3)\n"
            "1          4  o(2)\n");
  auto *shrunk = static_cast<char *>(tagmem_realloc(grown, 3, "r", 4));
  ASSERT_NE(shrunk, nullptr);
  // The three bytes kept have no NUL among them, so they are compared by length and not as a
  // string. The total is now 3 + 4 = 7.
  EXPECT_EQ(std::memcmp(shrunk, "hel", 3), 0);
  EXPECT_EQ(tagmem_live_bytes(), 7u);
  tagmem_free(shrunk, "r", 5);
  tagmem_free(other, "o", 6);
}

TEST_F(TagmemTest, StrdupCopiesWithItsNul) {
  char *copy = tagmem_strdup("abc", "s", 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "abc");
  EXPECT_EQ(tagmem_live_bytes(), 4u);
  char *empty = tagmem_strdup("", "s", 2);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  tagmem_free(copy, "s", 3);
  tagmem_free(empty, "s", 4);
  // A text that does not fit a 16-bit size is refused, not cut.
  std::string huge(70000, 'x');
  EXPECT_EQ(tagmem_strdup(huge.c_str(), "s", 5), nullptr);
  EXPECT_EQ(tagmem_newest_block(), nullptr);
}

TEST_F(TagmemTest, HeapFailureYieldsNullWithoutChange) {
  void *kept = tagmem_alloc(5, "k", 1);
  tagmem_fail_request(1);
  EXPECT_EQ(tagmem_alloc(8, "f", 2), nullptr);
  // The count is set again for each failure wanted; 1 means the very next heap request, and
  // tagmem_strdup draws on the same count as tagmem_alloc.
  tagmem_fail_request(1);
  EXPECT_EQ(tagmem_strdup("abc", "f", 3), nullptr);
  EXPECT_EQ(tagmem_live_bytes(), 5u);
  EXPECT_EQ(tagmem_newest_block(), tagmem_header_of(kept));
  tagmem_fail_request(2);  // the second request from now fails
  void *next = tagmem_alloc(1, "n", 4);
  EXPECT_NE(next, nullptr);
  EXPECT_EQ(tagmem_alloc(1, "n", 5), nullptr);
  tagmem_free(next, "n", 6);
  tagmem_free(kept, "k", 7);
}

TEST_F(TagmemTest, FailedReallocLeavesTheOldBlockOutOfTheChain) {
  void *older = tagmem_alloc(2, "o", 1);
  auto *block = static_cast<char *>(tagmem_alloc(6, "b", 2));
  std::memcpy(block, "keep!", 6);
  tagmem_fail_request(1);
  EXPECT_EQ(tagmem_realloc(block, 100, "b", 3), nullptr);
  EXPECT_STREQ(block, "keep!");  // still allocated, contents untouched
  // The old block was marked freed and unlinked although the new one could not be had, so only the
  // two bytes of the other block still count. The caller's pointer stays readable but no longer
  // belongs to the allocator.
  EXPECT_EQ(tagmem_header_of(block)->tag, TAGMEM_TAG_FREED);
  EXPECT_EQ(tagmem_live_bytes(), 2u);
  EXPECT_EQ(dump_text(),
            "Index   Size  File(Line) - total size 2\n"
            "0          2  o(1)\n");
  EXPECT_EXIT(tagmem_free(block, "b", 4), ::testing::ExitedWithCode(1),
              ::testing::Eq(error_line(block, "b", 4) +
                            "Index   Size  File(Line) - total size 2\n"
                            "0          2  o(1)\n"));
  std::free(tagmem_header_of(block));  // the heap's block, outside the allocator now
  tagmem_free(older, "o", 5);
}

// Random allocations, reallocations and frees against a model of the chain;
// this also drives the live set through growth and many removals.
TEST_F(TagmemTest, ChainMatchesAModelUnderRandomOperations) {
  std::mt19937 rng(12345);
  std::vector<std::pair<void *, uint16_t>> model;  // oldest first
  uint32_t total = 0;
  for (int step = 0; step < 5000; step++) {
    // 0 allocates, 1 frees and 2 reallocates; with no block left, an allocation is made whatever
    // was drawn.
    unsigned op = rng() % 3;
    if (op == 0 || model.empty()) {
      auto size = static_cast<uint16_t>(rng() % 300);
      void *b = tagmem_alloc(size, "m", static_cast<int16_t>(step));
      ASSERT_NE(b, nullptr);
      model.emplace_back(b, size);
      total += size;
    } else {
      size_t at = rng() % model.size();
      // The pair is copied, not referenced, so both values remain usable after the entry is erased
      // on the next line.
      auto [b, size] = model[at];
      model.erase(model.begin() + static_cast<ptrdiff_t>(at));
      total -= size;
      if (op == 1) {
        tagmem_free(b, "m", 0);
      } else {
        auto new_size = static_cast<uint16_t>(rng() % 300);
        void *moved = tagmem_realloc(b, new_size, "m", 1);
        ASSERT_NE(moved, nullptr);
        // A reallocated block becomes the newest, so its entry moves to the end of the model
        // instead of returning to its old place.
        model.emplace_back(moved, new_size);
        total += new_size;
      }
    }
    ASSERT_EQ(tagmem_live_bytes(), total);
  }
  // Walk the chain newest first against the model.
  const tagmem_header *h = tagmem_newest_block();
  // The model runs from oldest to newest and the chain the other way, so the model is walked in
  // reverse.
  for (auto it = model.rbegin(); it != model.rend(); ++it) {
    ASSERT_EQ(h, tagmem_header_of(it->first));
    EXPECT_EQ(h->size, it->second);
    h = h->older;
  }
  // The chain has to end exactly where the model does; a header left over here would be a block
  // the model does not know.
  EXPECT_EQ(h, nullptr);
  for (auto &[b, size] : model) tagmem_free(b, "m", 2);
  EXPECT_EQ(tagmem_newest_block(), nullptr);
}

TEST_F(TagmemDeathTest, DamagedTagEndsInMessageDumpAndExitOne) {
  void *older = tagmem_alloc(10, "old.c", 7);
  void *block = tagmem_alloc(4, "new.c", 9);
  // A write in front of the block reaches its tag.
  std::memset(tagmem_header_of(block), 0, sizeof(uint16_t));
  // The failing call runs in a forked child, and only the child exits. The parent's chain is
  // unchanged, so the same damaged block can be used for the next check. The dump marks the block
  // INVALID but still counts it: 4 + 10 = 14.
  EXPECT_EXIT(tagmem_free(block, "caller.c", 42), ::testing::ExitedWithCode(1),
              ::testing::Eq(error_line(block, "caller.c", 42) +
                            "Index   Size  File(Line) - total size 14\n"
                            "0          4  new.c(9) INVALID\n"
                            "1         10  old.c(7)\n"));
  EXPECT_EXIT(tagmem_realloc(block, 8, "caller.c", 43), ::testing::ExitedWithCode(1),
              starts_with(error_line(block, "caller.c", 43)));
  // Restoring the tag makes the block valid again, so that it can be freed in the normal way in
  // the parent.
  tagmem_header_of(block)->tag = TAGMEM_TAG_LIVE;
  tagmem_free(block, "t", 1);
  tagmem_free(older, "t", 2);
}

TEST_F(TagmemDeathTest, SecondFreeIsATagError) {
  void *kept = tagmem_alloc(3, "kept.c", 1);
  void *block = tagmem_alloc(16, "twice.c", 2);
  tagmem_free(block, "twice.c", 3);
  const std::string dump =
      "Index   Size  File(Line) - total size 3\n"
      "0          3  kept.c(1)\n";
  // The freed block has already left the chain, so the dump lists only the kept one and shows no
  // INVALID row.
  EXPECT_EXIT(tagmem_free(block, "twice.c", 4), ::testing::ExitedWithCode(1),
              ::testing::Eq(error_line(block, "twice.c", 4) + dump));
  EXPECT_EXIT(tagmem_realloc(block, 1, "twice.c", 5), ::testing::ExitedWithCode(1),
              ::testing::Eq(error_line(block, "twice.c", 5) + dump));
  tagmem_free(kept, "kept.c", 6);
}

TEST_F(TagmemDeathTest, SecondFreeAfterTheHeapReusedTheMemory) {
  void *kept = tagmem_alloc(3, "kept.c", 1);
  void *block = tagmem_alloc(16, "twice.c", 2);
  // The expected text is put together before the block is freed, because building strings
  // afterwards could take the freed memory from the heap.
  const std::string expected = error_line(block, "twice.c", 4) +
                               "Index   Size  File(Line) - total size 3\n"
                               "0          3  kept.c(1)\n";
  tagmem_free(block, "twice.c", 3);
  // The heap hands the memory out again (nothing else allocates in between)
  // and its new owner's bytes look like a live header: a check that read the
  // header would take the block for live.
  void *reused = std::malloc(TAGMEM_HEADER_SIZE + 16);
  tagmem_header forged{TAGMEM_TAG_LIVE, 16, nullptr, nullptr, "forged", 1};
  std::memcpy(reused, &forged, sizeof forged);
  EXPECT_EXIT(tagmem_free(block, "twice.c", 4), ::testing::ExitedWithCode(1),
              ::testing::Eq(expected));
  // This memory came straight from malloc and was never in the chain, so it is returned with free.
  std::free(reused);
  tagmem_free(kept, "kept.c", 5);
}

TEST_F(TagmemDeathTest, PointersNeverHandedOutAreTagErrors) {
  static char foreign[64];
  // Unlike the standard free, which accepts null, tagmem_free treats it as a tag error. The chain
  // is empty, so the dump consists of its heading alone.
  EXPECT_EXIT(tagmem_free(nullptr, "n.c", 1), ::testing::ExitedWithCode(1),
              ::testing::Eq(error_line(nullptr, "n.c", 1) +
                            "Index   Size  File(Line) - total size 0\n"));
  // The pointer lies inside a static array, with 48 zero bytes in front of it where a header would
  // be looked for.
  EXPECT_EXIT(tagmem_free(foreign + 48, "f.c", 2), ::testing::ExitedWithCode(1),
              starts_with(error_line(foreign + 48, "f.c", 2)));
}

// Writes to standard error because that is the stream EXPECT_EXIT captures from the child and
// matches.
void announce_hook() { std::fputs("hook ran\n", stderr); }

TEST_F(TagmemDeathTest, ErrorHookRunsBeforeAnythingIsPrinted) {
  void *block = tagmem_alloc(1, "h.c", 1);
  tagmem_free(block, "h.c", 2);
  tagmem_set_error_hook(announce_hook);
  // Only the beginning is matched, since the point is the order: the hook's line has to come
  // before the error message.
  EXPECT_EXIT(tagmem_free(block, "h.c", 3), ::testing::ExitedWithCode(1),
              starts_with("hook ran\nMemory tag error - "));
}

}  // namespace
