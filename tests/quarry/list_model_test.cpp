// The list model without the kit or an index: rows made by hand, the
// current and top rows after the moving and paging keys, the order keys,
// the stale query and the window's resizes.
#include "quarry/list_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ROWS documents numbered 1..ROWS, the later ones more relevant.
quarry_search search_of(size_t rows) {
  quarry_search search;
  for (size_t i = 1; i <= rows; i++) search.rows.push_back({static_cast<uint32_t>(i), 1, static_cast<float>(i)});
  quarry_sort_rows(search);
  return search;
}

std::vector<uint32_t> numbers(const quarry_list_model &list) {
  std::vector<uint32_t> out;
  for (const quarry_row &row : list.rows()) out.push_back(row.number);
  return out;
}

TEST(quarry_list_model, moving_and_paging) {
  enum class key { up, down, page_up, page_down, first, last };
  struct step {
    key k;
    size_t current, top;
    bool moved;
  };
  // 30 rows in a window of 11.
  const step steps[] = {
      {key::up, 0, 0, false},        // at the first row already
      {key::down, 1, 0, true},
      {key::page_down, 12, 2, true},  // the window scrolls as little as shows it
      {key::up, 11, 2, true},
      {key::page_down, 22, 12, true},
      {key::page_down, 29, 19, true},  // clamped to the last row
      {key::down, 29, 19, false},
      {key::last, 29, 19, false},
      {key::page_up, 18, 18, true},
      {key::up, 17, 17, true},
      {key::page_up, 6, 6, true},
      {key::page_up, 0, 0, true},  // clamped to the first row
      {key::last, 29, 19, true},
      {key::first, 0, 0, true},
  };
  quarry_search search = search_of(30);
  quarry_list_model list(search, 11);
  list.looked_up("", false);
  int n = 0;
  for (const step &s : steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    bool moved = false;
    switch (s.k) {
      case key::up: moved = list.move_by(-1); break;
      case key::down: moved = list.move_by(1); break;
      case key::page_up: moved = list.page_up(); break;
      case key::page_down: moved = list.page_down(); break;
      case key::first: moved = list.first(); break;
      case key::last: moved = list.last(); break;
    }
    EXPECT_EQ(moved, s.moved);
    EXPECT_EQ(list.current(), s.current);
    EXPECT_EQ(list.top(), s.top);
    EXPECT_TRUE(list.has_current());
  }
}

TEST(quarry_list_model, an_empty_list_moves_nowhere) {
  quarry_search search;
  quarry_list_model list(search, 11);
  list.looked_up("nothing", false);
  EXPECT_FALSE(list.has_current());
  EXPECT_FALSE(list.move_by(1));
  EXPECT_FALSE(list.page_down());
  EXPECT_FALSE(list.last());
  EXPECT_FALSE(list.first());
  EXPECT_EQ(list.current(), 0u);
  EXPECT_EQ(list.top(), 0u);
  // The order changes for the next look-up, with nothing to put in order.
  EXPECT_FALSE(list.toggle_order());
  EXPECT_FALSE(list.by_relevance());
}

TEST(quarry_list_model, the_order_keeps_the_current_document_in_the_middle) {
  struct test_case {
    const char *name;
    size_t rows, current;       // in relevance order, before the order key
    uint32_t document;          // the current document: the same in document order
    size_t current_after, top_after;
  };
  // In relevance order document N stands at row ROWS - N; in document
  // order at row N - 1. The window holds 11 rows: the middle is 5 below the top.
  const test_case cases[] = {
      {"middle", 30, 14, 16, 15, 10},
      {"near the first row", 30, 27, 3, 2, 0},
      {"near the last row", 30, 1, 29, 28, 19},  // the window is not scrolled past the last row
      {"fewer rows than the window", 6, 2, 4, 3, 0},
  };
  for (const test_case &c : cases) {
    SCOPED_TRACE(c.name);
    quarry_search search = search_of(c.rows);
    quarry_list_model list(search, 11);
    list.looked_up("w", true);
    list.move_to(static_cast<int64_t>(c.current));
    ASSERT_EQ(list.current_row().number, c.document);
    EXPECT_TRUE(list.toggle_order());
    EXPECT_FALSE(list.by_relevance());
    EXPECT_EQ(list.current_row().number, c.document);
    EXPECT_EQ(list.current(), c.current_after);
    EXPECT_EQ(list.top(), c.top_after);
    EXPECT_EQ(numbers(list).front(), 1u);
    // Back in relevance order, the same document still current; the order
    // asks for no new look-up.
    EXPECT_TRUE(list.toggle_order());
    EXPECT_TRUE(list.by_relevance());
    EXPECT_EQ(list.current_row().number, c.document);
    EXPECT_EQ(list.current(), c.current);
    EXPECT_FALSE(list.stale("w", true));
  }
}

TEST(quarry_list_model, relevance_ties_in_document_order) {
  quarry_search search;
  search.rows = {{4, 1, 0.5f}, {2, 1, 0.5f}, {7, 3, 0.9f}, {1, 1, 0.1f}};
  quarry_list_model list(search, 11);
  search.by_relevance = false;
  EXPECT_TRUE(list.toggle_order());
  EXPECT_EQ(numbers(list), (std::vector<uint32_t>{7, 2, 4, 1}));
  EXPECT_TRUE(list.toggle_order());
  EXPECT_EQ(numbers(list), (std::vector<uint32_t>{1, 2, 4, 7}));
}

TEST(quarry_list_model, a_stale_query) {
  quarry_search search = search_of(5);
  quarry_list_model list(search, 11);
  EXPECT_TRUE(list.stale("", false));  // nothing looked up yet
  list.looked_up("harbour wa", true);
  EXPECT_FALSE(list.stale("harbour wa", true));
  EXPECT_TRUE(list.stale("harbour w", true));    // another text
  EXPECT_TRUE(list.stale("harbour wa", false));  // the cursor left the end
  list.toggle_mode();                            // OR
  EXPECT_TRUE(list.any());
  EXPECT_TRUE(list.stale("harbour wa", true));
  list.toggle_mode();                            // AND again: as looked up
  EXPECT_FALSE(list.stale("harbour wa", true));
  // A look-up that is begun and overtaken leaves the query stale.
  list.forget();
  EXPECT_TRUE(list.stale("harbour wa", true));
  // A new look-up puts the first row current at the top.
  list.move_to(4);
  list.looked_up("harbour", false);
  EXPECT_FALSE(list.stale("harbour", false));
  EXPECT_EQ(list.current(), 0u);
  EXPECT_EQ(list.top(), 0u);
}

TEST(quarry_list_model, resizes_keep_the_current_row_in_the_window) {
  struct test_case {
    int page_before;
    size_t current;
    int page_after;
    size_t top_before, top_after;
  };
  const test_case cases[] = {
      {11, 10, 5, 0, 6},    // the last row of the window: it stays the last
      {11, 3, 5, 0, 0},     // still in the smaller window: the top stays
      {11, 25, 20, 15, 15}, // a larger window: the top stays
      {20, 25, 11, 6, 15},
      {11, 29, 1, 19, 29},
  };
  for (const test_case &c : cases) {
    SCOPED_TRACE(std::to_string(c.page_before) + " -> " + std::to_string(c.page_after) + " rows, current " +
                 std::to_string(c.current));
    quarry_search search = search_of(30);
    quarry_list_model list(search, c.page_before);
    list.looked_up("x", false);
    list.move_to(static_cast<int64_t>(c.current));
    ASSERT_EQ(list.top(), c.top_before);
    list.resize(c.page_after);
    EXPECT_EQ(list.page(), c.page_after);
    EXPECT_EQ(list.current(), c.current);
    EXPECT_EQ(list.top(), c.top_after);
    EXPECT_GE(list.current(), list.top());
    EXPECT_LT(list.current(), list.top() + static_cast<size_t>(c.page_after));
    // Paging moves by the window's rows now.
    size_t before = list.current();
    list.first();
    list.page_down();
    EXPECT_EQ(list.current(), std::min<size_t>(static_cast<size_t>(c.page_after), 29)) << "from " << before;
  }
}

}  // namespace
