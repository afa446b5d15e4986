// Hints after a refusal, printed as the process ends.
#include "indexer/hints.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Keeps one advice text until the process exits, then writes it to stderr. The public functions
// word the advice and pass it to hint, which stores it here and registers print_pending; a later
// hint replaces an earlier one. For a listed file that did not open, the folder and the path are
// examined first, to choose between two explanations or none.
std::string pending;  // the hint of this process, "" for none

void print_pending() {
  if (pending.empty()) return;
  std::fputs(pending.c_str(), stderr);
  std::fflush(stderr);
}

void hint(const std::string &text) {
  static bool registered = false;
  // Registered once, so the text is printed once; if atexit fails, the next hint tries again.
  if (!registered) registered = std::atexit(print_pending) == 0;
  pending = "\nwordcat: " + text + "\n";
}

// A file in PATH's folder whose name is PATH's own name, a blank and more.
std::string name_cut_at_a_blank(const std::string &path) {
  size_t slash = path.rfind('/');
  // The slash is kept, so a path such as "/a" searches "/" and not an empty name.
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  // For "texts/my" the stem is "my ", which matches "my notes.txt" and gives "texts/my notes.txt".
  std::string stem = (slash == std::string::npos ? path : path.substr(slash + 1)) + " ";
  std::string found;
  if (DIR *directory = opendir(folder.c_str())) {
    while (const dirent *entry = readdir(directory)) {
      std::string name = entry->d_name;
      // The smallest matching name wins, so the result does not depend on the order readdir gives.
      if (name.compare(0, stem.size(), stem) == 0 && (found.empty() || name < found)) found = name;
    }
    closedir(directory);
  }
  if (found.empty()) return "";
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

}  // namespace

void hint_missing_noise_file() {
  hint("noise.wds is missing here (or is no regular file). It holds the noise\n"
       "words to leave out and may be empty: create an empty one with\n"
       "`: > noise.wds` and run wordcat again.");
}

void hint_unopened_listed_file(const std::string &list_name, int number, const std::string &path,
                               const std::string &description, bool may_be_a_path) {
  std::string where = list_name + ", file number " + std::to_string(number) + ": ";
  std::string whole = name_cut_at_a_blank(path);
  if (!whole.empty()) {
    // A name cut at a blank is the more exact explanation, so it is tried first and ends the
    // function.
    hint(where + "a path ends at its first blank, so\n'" + path + "' was looked for, not '" +
         whole + "'. Rename the file, or leave names\nwith blanks out of the list (grep -v ' ' " +
         list_name + " > texts.lst;\nthe README's list recipe leaves them out and names them).");
    return;
  }
  struct stat info;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as something
  // there; errors other than ENOENT give no hint either.
  bool nothing_there = lstat(path.c_str(), &info) != 0 && errno == ENOENT;
  if (!nothing_there || (may_be_a_path && description.empty())) return;
  std::string given = description.empty() ? "" : " (the line gives it with\nthe description '" + description + "')";
  hint(where + "nothing is named '" + path + "'" + given + ".\n"
       "The list holds one path of a text file a line, optionally a blank and a\n"
       "one-word description, as find \"$PWD/texts\" -type f prints them (not the\n"
       "lines of ls -l).");
}

void hint_bad_file_name(const std::string &path) {
  hint("the listed path '" + path + "' begins with a byte no path may\n"
       "begin with here (a letter, a digit, '/' or '\\'). For paths under this\n"
       "folder, list them without \"./\": find . -type f -printf '%P\\n' > texts.lst,\n"
       "or give absolute ones: find \"$PWD\" -type f > texts.lst.");
}
