// The list an update reads.
#include "set/update/listing.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_set>

namespace {
// Bounds the names kept, not the count: ten paths left out give count 10 and the first three.
constexpr size_t LEFT_OUT_NAMED = 3;
}

void left_out::add(const std::string &path) {
  ++count;
  if (first.size() < LEFT_OUT_NAMED) first.push_back(path);
}

// A single NUL anywhere switches the whole list to NUL-ended pieces; a line feed is then part of
// its path, which path_fits_member_list refuses.
std::vector<std::string> list_paths(const std::string &bytes) {
  std::vector<std::string> paths;
  bool nul = bytes.find('\0') != std::string::npos;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find(nul ? '\0' : '\n', start);
    // The last piece may lack its end mark; START then passes the size and the loop stops.
    if (end == std::string::npos) end = bytes.size();
    std::string path = bytes.substr(start, end - start);
    if (!nul && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    start = end + 1;
  }
  return paths;
}

bool path_fits_member_list(const std::string &path) {
  for (char c : path) {
    // Where char is signed, bytes from 128 up, as in UTF-8 names, would be negative and fail the
    // test below 33.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 33 || byte == 127) return false;
  }
  return true;
}

// Follows links, and writes FILE only on success.
bool stat_listed(const std::string &path, listed_file &file, bool &irregular) {
  irregular = false;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    irregular = true;
    return false;
  }
  file.path = path;
  file.size = info.st_size;
  // Widened before multiplying: 1 s and 5 ns give 1000000005.
  file.mtime_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  file.dev = static_cast<int64_t>(info.st_dev);
  file.inode = static_cast<int64_t>(info.st_ino);
  return true;
}

bool read_listing(const std::string &list, listing &out) {
  out = listing();
  std::ifstream in(list, std::ios::binary);
  if (!in) return false;
  std::vector<std::string> paths;
  {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    paths = list_paths(bytes);
  }
  // The views point into PATHS, which must stay unchanged while SEEN is used.
  std::unordered_set<std::string_view> seen;
  seen.reserve(paths.size());
  out.files.reserve(paths.size());
  for (const std::string &path : paths) {
    if (!path_fits_member_list(path)) {
      out.unusable.add(path);
      continue;
    }
    if (path.compare(0, 2, "./") == 0) {
      out.dot_slash.add(path);
      continue;
    }
    // Compares spelling only, so "a/b" and "a//b" both pass. Entered before the stat: a missing
    // path listed twice counts once as missing and once as twice.
    if (!seen.insert(path).second) {
      out.twice.add(path);
      continue;
    }
    listed_file file;
    bool irregular = false;
    if (!stat_listed(path, file, irregular)) {
      (irregular ? out.irregular : out.missing).add(path);
      continue;
    }
    out.files.push_back(std::move(file));
  }
  return true;
}
