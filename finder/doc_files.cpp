// The table walked for documents in ascending order.
#include "finder/doc_files.h"

#include <climits>

// Two walkers each keep a place in the table and move it forward for rising document numbers.
// file_of answers from the record it holds while the document lies below next_first, then tries
// the one record after it, and otherwise searches the whole table, which also serves a smaller
// number. file_start_walk only goes forward: it reads up to NEAR_STEPS lines, then searches from
// its current offset, so its numbers must not fall. A damaged table ends either walk in
// index_error.
bool doc_files::file_of(uint32_t document, std::string &path) {
  bool held = valid_ && document >= place_.record.first_document && document < place_.next_first;
  if (!held && valid_ && document >= place_.next_first && place_.next_offset < index_.tbl.size) {
    index_table_at(index_, place_.next_offset, place_);
    held = document < place_.next_first;
  }
  if (!held) {
    valid_ = index_table_find(index_, document, place_);
    if (!valid_) return false;
  }
  path = place_.record.path;
  return true;
}

bool doc_files::beyond_last_file(uint32_t document) const {
  return valid_ && place_.next_first == INT64_MAX && document > place_.record.first_document;
}

bool file_start_walk::starts(int64_t number) {
  for (int step = 0; !at_end() && first_ < number; step++) {
    if (step == NEAR_STEPS) {
      seek(number);
      break;
    }
    int64_t before = first_;
    read(line_.next);
    // A number that fails to rise would let the walk miss a later match, so it counts as damage.
    if (!at_end() && first_ <= before) damaged();
  }
  return !at_end() && first_ == number;
}

int64_t file_start_walk::first_of(std::string_view line, bool &damaged) {
  int64_t first = 0;
  size_t i = 0;
  // Stopping once the value passes INT32_MAX keeps int64_t from overflowing: 99999999999 is read
  // as 9999999999.
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && first <= INT32_MAX; i++) {
    first = first * 10 + (line[i] - '0');
  }
  if (i == 0) damaged = true;
  return first;
}

void file_start_walk::damaged() const {
  throw index_error(index_.tbl.name +
                    ": damaged table file: a line cannot be read as a file record, or the "
                    "first document numbers do not rise");
}

// The record that starts at OFFSET becomes the current one.
void file_start_walk::read(int64_t offset) {
  at_ = offset;
  if (at_end()) return;
  bool bad = false;
  if (!block_line_at(index_.tbl, at_, line_, INDEX_TABLE_LINE_MAX)) damaged();
  first_ = first_of(line_.text, bad);
  if (bad) damaged();
}

// The first record from the current one on whose number is not below NUMBER.
void file_start_walk::seek(int64_t number) {
  block_compare compare = [number](std::string_view line, bool &bad) {
    return first_of(line, bad) < number ? -1 : 1;
  };
  block_bound bound;
  if (!block_lower_bound(index_.tbl, at_, compare, bound, INDEX_TABLE_LINE_MAX,
                         index_table_order)) {
    damaged();
  }
  read(bound.at);
}
