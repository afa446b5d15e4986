// List container: links and ends after every kind of insertion and removal,
// the cursor, the string search and the payload sort.
#include "ui/util/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A list of short text records, cleared at the end of each test.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { list_init(&list); }
  void TearDown() override { list_clear(&list); }

  // Appends TEXT with its NUL.
  void *add(const char *text) {
    // The size counts the NUL, so "abc" is stored as four bytes. The size checks and the string
    // comparisons further down depend on this.
    return list_append(&list, text, static_cast<uint16_t>(std::strlen(text) + 1));
  }
  void add_all(std::initializer_list<const char *> texts) {
    for (const char *t : texts) add(t);
  }
  // The records front to back, after checking every link both ways and the
  // invariants of the head.
  std::vector<std::string> contents() {
    std::vector<std::string> texts;
    // An empty list has both ends null and a filled one has neither null; a single null end means
    // that an insertion or removal updated only one side.
    EXPECT_EQ(list.first == nullptr, list.last == nullptr);
    const list_node *previous = nullptr;
    // A null cursor counts as seen from the start, so only a cursor that is set has to turn up
    // during the walk.
    bool cursor_seen = list.current == nullptr;
    for (const list_node *n = list.first; n != nullptr; n = n->next) {
      EXPECT_EQ(n->previous, previous);
      cursor_seen = cursor_seen || n == list.current;
      // The length is bounded by the stored size, so a record without a NUL is read no further
      // than its last byte, and a zero-byte record comes out as an empty text.
      texts.emplace_back(static_cast<const char *>(n->data), strnlen(static_cast<const char *>(n->data), n->size));
      previous = n;
    }
    // After the loop this is the last node reached, or null if there was none, so one comparison
    // covers both the filled and the empty list.
    EXPECT_EQ(list.last, previous);
    EXPECT_TRUE(cursor_seen) << "cursor is not a node of the list";
    return texts;
  }
  // Returns node addresses rather than texts, so that a test can tell whether the nodes themselves
  // stayed in place while their payloads changed.
  std::vector<const list_node *> nodes() const {
    std::vector<const list_node *> all;
    for (const list_node *n = list.first; n != nullptr; n = n->next) all.push_back(n);
    return all;
  }
  using texts = std::vector<std::string>;

  record_list list;
};

TEST_F(ListTest, AppendToEmptyListMakesFirstAndLastAndCopiesTheRecord) {
  char record[] = "abc";
  void *copy = list_append(&list, record, sizeof record);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, static_cast<void *>(record));
  EXPECT_EQ(list.first, list.last);
  EXPECT_EQ(list.first->data, copy);
  EXPECT_EQ(list.first->size, sizeof record);
  EXPECT_EQ(list.first->next, nullptr);
  EXPECT_EQ(list.first->previous, nullptr);
  record[0] = 'X';  // the caller's record can be a temporary
  EXPECT_EQ(contents(), texts({"abc"}));
  EXPECT_EQ(list_count(&list), 1);
}

TEST_F(ListTest, AppendAndPrependOrder) {
  add("b");
  list_prepend(&list, "a", 2);
  add("c");
  list_prepend(&list, "0", 2);
  EXPECT_EQ(contents(), texts({"0", "a", "b", "c"}));
  EXPECT_EQ(list_count(&list), 4);
  // The fixture's list already holds records here, so a fresh one is needed to show that a prepend
  // into an empty list sets the last end as well as the first.
  record_list other;
  list_init(&other);
  list_prepend(&other, "only", 5);
  EXPECT_EQ(other.first, other.last);
  list_clear(&other);
}

TEST_F(ListTest, NullRecordLeavesTheCopyForTheCaller) {
  // Six bytes are room for "later" with its NUL, and the three bytes requested below are room for
  // "at" with its NUL. The caller fills them in place through the returned pointer.
  auto *copy = static_cast<char *>(list_append(&list, nullptr, 6));
  ASSERT_NE(copy, nullptr);
  std::strcpy(copy, "later");
  auto *front = static_cast<char *>(list_prepend(&list, nullptr, 3));
  std::strcpy(front, "at");
  void *empty = list_append(&list, nullptr, 0);  // a zero-byte record is a node too
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(list_count(&list), 3);
  EXPECT_EQ(contents(), texts({"at", "later", ""}));
}

struct removal_case {
  const char *name;
  int position;  // 1..3 of a, b, c
  std::vector<std::string> left;
};

TEST_F(ListTest, RemovingAnyNodeKeepsTheLinks) {
  const removal_case cases[] = {
      {"first", 1, {"b", "c"}}, {"middle", 2, {"a", "c"}}, {"last", 3, {"a", "b"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    add_all({"a", "b", "c"});
    list_node *node = list.first;
    // Position 1 takes no step from the first node, and position 3 takes two.
    for (int i = 1; i < c.position; i++) node = node->next;
    list_remove_node(&list, node);
    EXPECT_EQ(contents(), c.left);
    // Each case refills the same list, so it has to be emptied here; the checks after it also show
    // that clearing resets both ends.
    list_clear(&list);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
  }
}

TEST_F(ListTest, RemovingTheOnlyNodeEmptiesTheList) {
  add("x");
  list_remove_node(&list, list.first);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list_count(&list), 0);
}

TEST_F(ListTest, NthMovesTheCursor) {
  add_all({"a", "b", "c"});
  const struct {
    uint16_t n;
    const char *record;  // nullptr: none, cursor null
    uint16_t position;
  } cases[] = {{1, "a", 1}, {3, "c", 3}, {2, "b", 2}, {4, nullptr, 0}, {0, nullptr, 0},
               {65535, nullptr, 0}};
  // The order of the cases matters: the cursor goes forward to 3, back to 2, and is then still set
  // when 4 misses, which shows that a miss clears it. Numbering starts at 1, so 0 is a miss too.
  for (const auto &c : cases) {
    void *copy = list_nth(&list, c.n);
    if (c.record == nullptr) {
      EXPECT_EQ(copy, nullptr) << c.n;
      EXPECT_EQ(list.current, nullptr) << c.n;
    } else {
      ASSERT_NE(copy, nullptr) << c.n;
      EXPECT_STREQ(static_cast<char *>(copy), c.record);
      EXPECT_EQ(list.current->data, copy);
    }
    EXPECT_EQ(list_cursor_position(&list), c.position) << c.n;
  }
  record_list empty;
  list_init(&empty);
  EXPECT_EQ(list_nth(&empty, 1), nullptr);
  EXPECT_EQ(list_count(&empty), 0);
}

TEST_F(ListTest, NthThenDropCurrentRemovesThatNode) {
  add_all({"a", "b", "c", "d"});
  list_nth(&list, 3);
  // The cursor stands on "c" from the call before, so that is the node dropped. The cursor becomes
  // null instead of moving on to "d".
  list_drop_current(&list);
  EXPECT_EQ(list.current, nullptr);
  EXPECT_EQ(list_cursor_position(&list), 0);
  EXPECT_EQ(contents(), texts({"a", "b", "d"}));
  list_drop_current(&list);  // no cursor: nothing happens
  EXPECT_EQ(contents(), texts({"a", "b", "d"}));
}

TEST_F(ListTest, RemovingTheCursorsNodeClearsTheCursor) {
  add_all({"a", "b"});
  list_nth(&list, 1);
  list_drop_first(&list);
  EXPECT_EQ(list.current, nullptr);
  EXPECT_EQ(list_cursor_position(&list), 0);
  // Only "b" is left, so it is now number 1 and removing it empties the list for the check that
  // follows.
  list_nth(&list, 1);
  list_remove_node(&list, list.first);  // the node of the cursor, by the general removal
  EXPECT_EQ(list.current, nullptr);
  list_drop_first(&list);  // empty: nothing happens
  EXPECT_EQ(list_count(&list), 0);
}

TEST_F(ListTest, RemovingAnotherNodeKeepsTheCursor) {
  add_all({"a", "b", "c"});
  list_nth(&list, 3);
  list_drop_first(&list);
  EXPECT_STREQ(static_cast<char *>(list.current->data), "c");
  // The cursor follows the node, not its number: with "a" gone, "c" moves from position 3 to
  // position 2.
  EXPECT_EQ(list_cursor_position(&list), 2);
}

TEST_F(ListTest, PopCopiesTheEndRecordAndRemovesIt) {
  add_all({"one", "two"});
  char destination[8] = "-------";
  EXPECT_EQ(list_pop_last(&list, destination), destination);
  EXPECT_STREQ(destination, "two");
  // "two" with its NUL fills indexes 0 to 3, so index 4 must still hold the dash it was
  // initialised with.
  EXPECT_EQ(destination[4], '-');  // exactly the record's size was copied
  EXPECT_EQ(contents(), texts({"one"}));
  add("three");
  EXPECT_EQ(list_pop_first(&list, destination), destination);
  EXPECT_STREQ(destination, "one");
  EXPECT_EQ(contents(), texts({"three"}));
  EXPECT_EQ(list_pop_first(&list, destination), destination);
  EXPECT_EQ(list_pop_first(&list, destination), nullptr);
  EXPECT_EQ(list_pop_last(&list, destination), nullptr);
  // The two pops from the empty list returned null and left the buffer as the last successful pop
  // had filled it.
  EXPECT_STREQ(destination, "three");
}

TEST_F(ListTest, FindStringStopsAtTheFirstMatch) {
  add_all({"b", "a", "a"});
  void *hit = list_find_string(&list, "a");
  EXPECT_EQ(hit, list.first->next->data);
  EXPECT_EQ(list.current, list.first->next);
  EXPECT_EQ(list_cursor_position(&list), 2);
  EXPECT_EQ(list_find_string(&list, "c"), nullptr);
  // The earlier hit had left the cursor on the second node, so null here shows that a failed
  // search clears it.
  EXPECT_EQ(list.current, nullptr);
  EXPECT_EQ(list_find_string(&list, ""), nullptr);  // no empty record
  // A record that is only the beginning of the text sought, here "a", is no match.
  EXPECT_EQ(list_find_string(&list, "ab"), nullptr);
}

TEST_F(ListTest, FindStringReadsNothingPastACopy) {
  list_append(&list, "abc", 3);  // no NUL within its size
  add("abc");
  // The three-byte record in front is passed over because it has no NUL within its size, so the
  // hit is the second node, whose four bytes include one.
  EXPECT_EQ(list_find_string(&list, "abc"), list.last->data);
  EXPECT_EQ(list_find_string(&list, "ab"), nullptr);
  record_list empty;
  list_init(&empty);
  EXPECT_EQ(list_find_string(&empty, "a"), nullptr);
}

TEST_F(ListTest, SortMovesPayloadsBetweenTheSameNodes) {
  add_all({"c", "a", "bb"});
  auto before = nodes();
  list_nth(&list, 2);
  EXPECT_EQ(list_sort(&list, list_compare_strings), 1);
  EXPECT_EQ(contents(), texts({"a", "bb", "c"}));
  // The addresses are the same and in the same order as before the sort, so only the payload
  // pointers and sizes have changed places.
  EXPECT_EQ(nodes(), before);
  EXPECT_EQ(list.current, nullptr);
  // "bb" takes three bytes with its NUL and came from the third node, while "a" takes two and is
  // now in front.
  EXPECT_EQ(list.first->next->size, 3);  // the size travels with its copy
  EXPECT_EQ(list.first->size, 2);
}

TEST_F(ListTest, SortOfOneOrNoRecordChangesNothing) {
  EXPECT_EQ(list_sort(&list, list_compare_strings), 1);
  add("z");
  list_nth(&list, 1);
  list_node *cursor = list.current;
  EXPECT_EQ(list_sort(&list, list_compare_strings), 1);
  // With fewer than two records the sort leaves the cursor alone, unlike the sort of three records
  // above, which clears it.
  EXPECT_EQ(list.current, cursor);
  EXPECT_EQ(contents(), texts({"z"}));
}

TEST_F(ListTest, SortMatchesTheStandardSortForManyRecords) {
  // The fixed seed gives the same 500 records on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::string> model;
  for (int i = 0; i < 500; i++) {
    std::string text;
    // Zero to four letters out of three allow 121 texts, or 242 with the optional high byte, so
    // 500 records are bound to contain duplicates, and empty ones can occur. Equal texts look
    // alike, so their relative order does not affect the comparison.
    for (unsigned n = rng() % 5; n > 0; n--) text += static_cast<char>('a' + rng() % 3);
    if (rng() % 10 == 0) text += '\xe9';  // bytes above 127 sort after ASCII
    model.push_back(text);
    add(text.c_str());
  }
  EXPECT_EQ(list_sort(&list, list_compare_strings), 1);
  // The bytes are compared as unsigned because plain char may be signed; 0xe9 would then be
  // negative and sort before 'a', unlike in the list's own order.
  std::sort(model.begin(), model.end(), [](const std::string &a, const std::string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) {
                                          return static_cast<unsigned char>(x) <
                                                 static_cast<unsigned char>(y);
                                        });
  });
  EXPECT_EQ(contents(), model);
}

TEST(ListCompare, StringsByteByByteUnsigned) {
  const struct {
    const char *a, *b;
    int sign;
  } cases[] = {{"a", "b", -1}, {"b", "a", 1}, {"ab", "ab", 0}, {"ab", "abc", -1},
               {"", "a", -1},  {"\xff", "a", 1}, {"A", "a", -1}};
  for (const auto &c : cases) {
    list_sort_item a{const_cast<char *>(c.a), static_cast<uint16_t>(std::strlen(c.a) + 1)};
    list_sort_item b{const_cast<char *>(c.b), static_cast<uint16_t>(std::strlen(c.b) + 1)};
    int order = list_compare_strings(&a, &b);
    // Reduces the result to -1, 0 or 1, since only its sign is checked: an order of 5 gives 1 - 0
    // = 1, and an order of -5 gives 0 - 1 = -1.
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " vs " << c.b;
  }
  // A copy without a NUL ends at its size.
  char unterminated[2] = {'a', 'b'};
  // The sizes differ, 2 against 3, yet the texts are equal: one ends at its size and the other at
  // its NUL.
  list_sort_item a{unterminated, 2}, b{const_cast<char *>("ab"), 3};
  EXPECT_EQ(list_compare_strings(&a, &b), 0);
}

}  // namespace
