// Path patterns over the table's file names.
#include "finder/path_filter.h"

#include <fnmatch.h>

#include <algorithm>

// The path is copied into a string first because fnmatch needs a terminated one, which a
// string_view does not promise.
bool path_filter_matches(const std::vector<std::string> &globs, std::string_view path) {
  if (globs.empty()) return true;
  std::string name(path);
  return std::any_of(globs.begin(), globs.end(), [&](const std::string &glob) {
    return fnmatch(glob.c_str(), name.c_str(), 0) == 0;
  });
}

std::vector<std::string> path_filter_take(std::vector<std::string> &words) {
  // The sizeof counts the terminating zero, so the mark is 5 for "path:" and "path:*.md" yields
  // "*.md".
  constexpr size_t mark = sizeof PATH_FILTER_WORD - 1;
  std::vector<std::string> globs;
  std::erase_if(words, [&](const std::string &word) {
    if (word.compare(0, mark, PATH_FILTER_WORD) != 0) return false;
    if (word.size() > mark) globs.push_back(word.substr(mark));
    return true;
  });
  return globs;
}

void path_filter_documents(const std::vector<std::string> &globs,
                           std::vector<lookup_document> &documents) {
  // Without this return, documents that have no file in the table would be dropped even when no
  // pattern was given.
  if (globs.empty()) return;
  std::erase_if(documents, [&](const lookup_document &document) {
    return !document.in_table || !path_filter_matches(globs, document.path);
  });
}
