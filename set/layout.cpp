// Names of a set's files and folders, and the path rule of member lists.
#include "set/layout.h"

#include <cstdio>
#include <cstring>

// DIR is joined as given, without normalising: "a" and "a/" both give "a/NAME.set", and "/" gives
// "/NAME.set".
std::string set_folder(const std::string &dir, const std::string &name) {
  std::string folder = name + SET_FOLDER_SUFFIX;
  if (dir.empty() || dir == ".") return folder;
  return dir.back() == '/' ? dir + folder : dir + "/" + folder;
}

std::string set_file(const std::string &dir, const std::string &name, const char *file) {
  return set_folder(dir, name) + "/" + file;
}

// Zero padding gives 0 to 999999 exactly the width that set_member_number requires.
std::string set_member_folder_name(int64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%0*lld", SET_MEMBER_PREFIX, SET_MEMBER_DIGITS,
                static_cast<long long>(number));
  return text;
}

int64_t set_member_number(const std::string &folder_name) {
  size_t prefix = std::strlen(SET_MEMBER_PREFIX);
  // The exact length refuses "m12" and holds the number to at most 999999, so the sum below cannot
  // overflow.
  if (folder_name.size() != prefix + SET_MEMBER_DIGITS ||
      folder_name.compare(0, prefix, SET_MEMBER_PREFIX) != 0)
    return -1;
  int64_t number = 0;
  for (size_t i = prefix; i < folder_name.size(); ++i) {
    char c = folder_name[i];
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string set_member_path(const std::string &listed_path) {
  if (!listed_path.empty() && listed_path.front() == '/') return listed_path;
  return SET_MEMBER_PATH_PREFIX + listed_path;
}

// Takes off one prefix only, so a listed "top/a", which set_member_path turned into "top/top/a",
// comes back as "top/a". An absolute path has no prefix and passes unchanged.
std::string set_listed_path(const std::string &member_table_path) {
  size_t prefix = std::strlen(SET_MEMBER_PATH_PREFIX);
  if (member_table_path.compare(0, prefix, SET_MEMBER_PATH_PREFIX) == 0)
    return member_table_path.substr(prefix);
  return member_table_path;
}
