// The list of documents found, apart from drawing: the rows of the last
// look-up in the order shown, the current row, the row at the top of the
// window and how many rows the window shows, the order (relevance or
// document order) and the mode (AND or OR), and what was last looked up,
// so that the screen can tell whether the field's query is stale.
//
// The rows are the search's own (quarry_search::rows, which the look-up
// fills); the model moves over them and puts them in order again. Every
// operation answers whether what the window shows changed, and the screen
// draws from current() and top(). Nothing here draws or reads keys.
//
// State: one model per screen, holding the search it was made for.
#pragma once

#include "quarry/search.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class quarry_list_model {
 public:
  quarry_list_model() = default;
  // A model over SEARCH's rows for a window of PAGE rows, nothing looked up.
  quarry_list_model(quarry_search &search, int page);

  const std::vector<quarry_row> &rows() const { return search_->rows; }
  size_t current() const { return current_; }  // may lie past the rows when there are none
  size_t top() const { return top_; }
  int page() const { return page_; }
  // The current row exists (the list is not empty).
  bool has_current() const { return current_ < search_->rows.size(); }
  const quarry_row &current_row() const { return search_->rows[current_]; }

  // ---- the query ----
  // The field's TEXT, with its last word a prefix when PREFIX, is not what
  // was last looked up in the mode now (or nothing has been looked up yet).
  bool stale(const std::string &text, bool prefix) const;
  // A look-up is about to replace the rows: until looked_up, any query is stale.
  void forget() { looked_ = false; }
  // TEXT and PREFIX were looked up in the mode now: the first row is
  // current, at the top.
  void looked_up(const std::string &text, bool prefix);
  // TEXT and PREFIX were looked up and kept the rows as they were (the
  // query is not complete yet): the current and top rows stay.
  void kept(const std::string &text, bool prefix);

  // ---- moving ----
  // The current row moves to AT (clamped to the rows) and the window
  // scrolls as little as shows it. False, and nothing moves, when the row
  // stays the same or the list is empty.
  bool move_to(int64_t at);
  bool move_by(int64_t rows) { return move_to(static_cast<int64_t>(current_) + rows); }
  bool page_up() { return move_by(-page_); }
  bool page_down() { return move_by(page_); }
  bool first() { return move_to(0); }
  bool last() { return move_to(static_cast<int64_t>(search_->rows.size()) - 1); }

  // ---- order and mode ----
  bool by_relevance() const { return search_->by_relevance; }
  bool any() const { return search_->any; }
  // Relevance order becomes document order or back; the rows are put in
  // the new order, the same document stays current and the window shows
  // it in its middle where the rows allow. True when there were rows to
  // put in order.
  bool toggle_order();
  // AND becomes OR or back: the query is stale until looked up again.
  void toggle_mode() { search_->any = !search_->any; }

  // ---- the window ----
  // The window shows PAGE rows now; the top moves only as far as keeps the
  // current row in the window.
  void resize(int page);

 private:
  quarry_search *search_ = nullptr;
  size_t current_ = 0, top_ = 0;
  int page_ = 1;
  // What the rows were looked up for.
  bool looked_ = false;
  std::string looked_text_;
  bool looked_prefix_ = false, looked_any_ = false;
};
