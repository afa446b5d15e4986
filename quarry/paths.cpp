// The folder of an index's list and the paths shown in the list.
#include "quarry/paths.h"

#include "set/layout.h"

#include <algorithm>

namespace {
// A shortened path starts at a '/' when that leaves out at most a quarter
// of the column's characters more.
constexpr int CUT_TO_SLASH_AT_MOST = 4;

// COMMON cut to the whole folders PATH begins with too.
void keep_common_folder(std::string &common, const std::string &path) {
  size_t same = 0;
  while (same < common.size() && same < path.size() && common[same] == path[same]) same++;
  common.resize(same);
  common.erase(common.find_last_of('/') + 1);  // back to a whole folder
}
}  // namespace

std::string quarry_list_folder(index_set &index) {
  std::string common;
  bool first = true;
  for (int64_t offset = 0; offset < index.tbl.size;) {
    index_table_place place;
    index_table_at(index, offset, place);
    if (place.next_offset <= offset) break;
    offset = place.next_offset;
    const std::string &path = place.record.path;
    if (first) {
      common = path.substr(0, path.find_last_of('/') + 1);
      first = false;
      continue;
    }
    keep_common_folder(common, path);
    if (common.empty()) break;
  }
  // The root alone is no folder to leave out: "/etc/x" stays whole.
  return common == "/" ? "" : common;
}

std::string quarry_set_list_folder(set_search &set) {
  std::string common;
  bool first = true;
  for (set_search_member &member : set.members) {
    if (member.live == 0) continue;
    std::string folder = quarry_list_folder(member.index);
    if (folder.empty()) return "";
    folder = set_listed_path(folder);
    if (first) {
      common = folder;
      first = false;
      continue;
    }
    keep_common_folder(common, folder);
    if (common.empty()) break;
  }
  return common == "/" ? "" : common;
}

std::string quarry_relative_path(const std::string &path, const std::string &folder) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return path;
  return path.substr(folder.size());
}

std::string quarry_fitted_path(const std::string &path, int width, const std::string &ellipsis) {
  if (width <= 0) return "";
  if (path.size() <= static_cast<size_t>(width)) return path;
  if (ellipsis.size() >= static_cast<size_t>(width)) return path.substr(path.size() - width);
  size_t kept = static_cast<size_t>(width) - ellipsis.size();
  std::string tail = path.substr(path.size() - kept);
  size_t slash = tail.find('/');
  if (slash != std::string::npos && slash <= static_cast<size_t>(width) / CUT_TO_SLASH_AT_MOST)
    tail.erase(0, slash);
  return ellipsis + tail;
}
