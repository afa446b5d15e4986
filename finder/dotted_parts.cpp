// Parts of dotted entries looked up in the dotted-parts file.
#include "finder/dotted_parts.h"

#include "format/dotted_parts.h"

#include <algorithm>

// Finds the whole dotted words that hold a query piece as one of their parts: a binary search
// gives the first line whose part is not below the key, and lines are read from there while the
// part matches. An index without the file is no error: dotted_entries returns nothing, and
// dotted_parts_missing_note supplies the text that explains it. A line that cannot be parsed ends
// the look-up in index_error.
bool dotted_parts_known(const index_set &index) { return index.dot.stream != nullptr; }

std::string dotted_parts_missing_note(const index_set &index) {
  std::string alp = index.alp.name;
  std::string dot = alp.substr(0, alp.size() - (sizeof INDEX_ALP_SUFFIX - 1)) + INDEX_DOTTED_SUFFIX;
  return dot + " is not there (the index was built before dotted words had their parts filed): "
               "dotted words such as python.org are found whole only";
}

std::vector<std::string> dotted_entries(index_set &index, const lookup_query &piece) {
  std::vector<std::string> entries;
  // An empty key with prefix set would match every line of the file.
  if (!dotted_parts_known(index) || piece.key.empty()) return entries;
  auto damaged = [&]() {
    return index_error(index.dot.name + ": damaged dotted-parts file: a line cannot be read as a "
                                        "part and its entry, or the lines are out of order");
  };
  const std::string key = piece.key;
  block_compare compare = [&](std::string_view line, bool &bad) {
    std::string part, entry;
    if (!dotted_parse_line(line, part, entry)) {
      bad = true;
      return 0;
    }
    return part < key ? -1 : 1;
  };
  block_bound bound;
  if (!block_lower_bound(index.dot, 0, compare, bound, static_cast<int64_t>(DOTTED_LINE_BYTES)))
    throw damaged();
  for (int64_t at = bound.at; at < index.dot.size;) {
    block_line line;
    std::string part, entry;
    if (!block_line_at(index.dot, at, line, static_cast<int64_t>(DOTTED_LINE_BYTES)) ||
        !dotted_parse_line(line.text, part, entry)) {
      throw damaged();
    }
    bool match = piece.prefix ? part.compare(0, key.size(), key) == 0 : part == key;
    if (!match) break;
    entries.push_back(entry);
    at = line.next;
  }
  // Lines are ordered by part, not by entry, and a prefix may match two parts of one entry, so
  // unique needs this sort first.
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}
