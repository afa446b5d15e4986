// The list's rows, current row, top row, order and stale query.
#include "quarry/list_model.h"

#include <algorithm>

// Only the address of SEARCH is kept, so it must outlive the model; rows and modes are read from
// it afresh on each call.
quarry_list_model::quarry_list_model(quarry_search &search, int page)
    : search_(&search), page_(page) {}

// The mode is compared as well, so toggle_mode alone makes a query stale, and toggling back makes
// it current again.
bool quarry_list_model::stale(const std::string &text, bool prefix) const {
  return !looked_ || text != looked_text_ || prefix != looked_prefix_ || search_->any != looked_any_;
}

void quarry_list_model::looked_up(const std::string &text, bool prefix) {
  looked_ = true;
  looked_text_ = text;
  looked_prefix_ = prefix;
  looked_any_ = search_->any;
  current_ = 0;
  top_ = 0;
}

void quarry_list_model::kept(const std::string &text, bool prefix) {
  looked_ = true;
  looked_text_ = text;
  looked_prefix_ = prefix;
  looked_any_ = search_->any;
}

bool quarry_list_model::move_to(int64_t at) {
  const std::vector<quarry_row> &rows = search_->rows;
  // Must precede the clamp, whose upper bound would be -1 for an empty list.
  if (rows.empty()) return false;
  int64_t last = static_cast<int64_t>(rows.size()) - 1;
  size_t target = static_cast<size_t>(std::clamp<int64_t>(at, 0, last));
  if (target == current_) return false;
  current_ = target;
  if (current_ < top_) top_ = current_;
  const size_t shown = static_cast<size_t>(page_);
  // With 10 rows shown from top 0, a move to row 12 gives top 3: row 12 is the window's last.
  if (current_ >= top_ + shown) top_ = current_ - shown + 1;
  return true;
}

bool quarry_list_model::toggle_order() {
  search_->by_relevance = !search_->by_relevance;
  std::vector<quarry_row> &rows = search_->rows;
  if (!has_current()) return false;
  // Sorting moves the rows, so the document is found again by its number, not its index.
  uint32_t number = rows[current_].number;
  quarry_sort_rows(*search_);
  for (size_t i = 0; i < rows.size(); i++) {
    if (rows[i].number == number) current_ = i;
  }
  const size_t shown = static_cast<size_t>(page_);
  // Half a page above the current row, then held so that the last page stays full: row 12 of 15
  // with a page of 10 gives 7, cut to 5.
  top_ = current_ >= shown / 2 ? current_ - shown / 2 : 0;
  top_ = std::min(top_, rows.size() > shown ? rows.size() - shown : 0);
  return true;
}

void quarry_list_model::resize(int page) {
  page_ = page;
  const size_t shown = static_cast<size_t>(page_);
  if (current_ >= top_ + shown) top_ = current_ - shown + 1;
}
