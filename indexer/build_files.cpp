// The registry of the files a build creates, and their removal.
#include "indexer/build_files.h"

#include "indexer/ordered_work.h"
#include "indexer/run_name_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace {

constexpr size_t RUN_NAME_DIGITS = 8;   // run files "%08x.%s"
constexpr size_t RUN_LETTER_COUNT = 3;  // pass letters "AAA" to "ZZZ"

bool all_of_class(const char *text, size_t count, int (*in_class)(int)) {
  for (size_t i = 0; i < count; ++i)
    if (!in_class(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

int is_lower_hex(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
int is_decimal(int c) { return c >= '0' && c <= '9'; }
int is_upper_letter(int c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

bool is_run_list_or_run_name(const char *name) {
  size_t length = std::strlen(name);
  size_t prefix = std::strlen(RUN_LIST_PREFIX);
  if (length == prefix + RUN_LIST_DIGITS && std::strncmp(name, RUN_LIST_PREFIX, prefix) == 0)
    return all_of_class(name + prefix, RUN_LIST_DIGITS, is_decimal);
  if (length != RUN_NAME_DIGITS + 1 + RUN_LETTER_COUNT || name[RUN_NAME_DIGITS] != '.') return false;
  const char *letters = name + RUN_NAME_DIGITS + 1;
  return all_of_class(name, RUN_NAME_DIGITS, is_lower_hex) &&
         all_of_class(letters, RUN_LETTER_COUNT, is_upper_letter) && letters[1] == letters[0] &&
         letters[2] == letters[0];
}

namespace {

// Scans of the folder at a signal: a name removed during a scan may hide
// another from it, so the folder is scanned again while a scan removes any.
constexpr int SIGNAL_SCANS = 4;

struct registry {
  std::mutex lock;
  std::set<std::string> ahead;        // run files created ahead, not issued
  run_name_set runs;                  // run files issued
  std::vector<std::string> used_up;   // run files used up, to delete
  std::vector<std::string> lists;     // run lists
  std::vector<std::string> temporaries;
  bool installing = false;            // the temporaries are the install's
};

registry &files() {
  static registry held;
  return held;
}

// What a signal removes by name besides the run files and run lists.
std::vector<std::string> signal_temporaries;

bool is_plain_file(const char *name) {
  struct stat info;
  return lstat(name, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// The run files and run lists of the working directory.
std::vector<std::string> run_names_here() {
  std::vector<std::string> names;
  if (DIR *folder = opendir(".")) {
    while (const dirent *entry = readdir(folder))
      if (is_run_list_or_run_name(entry->d_name)) names.push_back(entry->d_name);
    closedir(folder);
  }
  return names;
}

// One entry of the system's directory listing (getdents64).
struct listed_entry {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Removes every run file and run list of the working directory: regular
// files of one link, as remove_files_left takes them. Async-signal-safe (no
// memory is asked for). True when it removed any.
bool remove_run_names_now() {
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  bool removed = false;
  alignas(8) char listing[8192];
  for (;;) {
    long got = syscall(SYS_getdents64, folder, listing, sizeof listing);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const listed_entry *entry = reinterpret_cast<const listed_entry *>(listing + at);
      at += entry->length;
      if (!is_run_list_or_run_name(entry->name)) continue;
      struct stat info;
      if (fstatat(folder, entry->name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode) && info.st_nlink == 1 && unlinkat(folder, entry->name, 0) == 0)
        removed = true;
    }
  }
  close(folder);
  return removed;
}

}  // namespace

void expect_temporaries(const std::vector<std::string> &names) { signal_temporaries = names; }

void remove_files_left(const std::vector<std::string> &names) {
  for (const std::string &name : names) unlink(name.c_str());
  for (const std::string &name : run_names_here())
    if (is_plain_file(name.c_str())) unlink(name.c_str());
}

void note_run_file_ahead(const std::string &name) {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  held.ahead.insert(name);
}

void remove_run_files_ahead() {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  for (const std::string &name : held.ahead) unlink(name.c_str());
  held.ahead.clear();
}

void note_run_file(const std::string &name) {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  held.ahead.erase(name);
  held.runs.insert(name);
}

bool forget_run_file(const std::string &name) {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  return held.runs.erase(name);
}

bool is_run_file_of_build(const std::string &name) {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  return held.runs.contains(name);
}

bool use_up_run_file(const std::string &name) {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  if (!held.runs.erase(name)) return false;
  held.used_up.push_back(name);
  return true;
}

void remove_used_up_run_files(int jobs) {
  std::vector<std::string> names;
  {
    registry &held = files();
    std::lock_guard<std::mutex> guard(held.lock);
    names.swap(held.used_up);
  }
  parallel_for(jobs, names.size(), [&](size_t i) { std::remove(names[i].c_str()); });
}

void note_run_list(const std::string &name) {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  for (const std::string &list : held.lists)
    if (list == name) return;
  held.lists.push_back(name);
}

void note_temporary(const std::string &name) {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  for (const std::string &temporary : held.temporaries)
    if (temporary == name) return;
  held.temporaries.push_back(name);
}

bool temporaries_made() {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  return !held.temporaries.empty();
}

void temporaries_installing(bool installing) {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  held.installing = installing;
}

void forget_temporaries() {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  held.temporaries.clear();
  held.installing = false;
}

void remove_build_files() {
  remove_run_files_ahead();
  registry &held = files();
  // the run files: those of the working directory this build issued
  std::vector<std::string> runs;
  for (const std::string &name : run_names_here())
    if (forget_run_file(name)) runs.push_back(name);
  for (const std::string &name : runs) unlink(name.c_str());
  std::lock_guard<std::mutex> guard(held.lock);
  for (const std::string &name : held.used_up) unlink(name.c_str());
  held.used_up.clear();
  for (const std::string &name : held.lists) unlink(name.c_str());
  if (!held.installing) {
    for (const std::string &name : held.temporaries) unlink(name.c_str());
    held.temporaries.clear();
  }
}

void remove_build_files_at_signal() {
  for (const std::string &name : signal_temporaries) unlink(name.c_str());
  for (int scan = 0; scan < SIGNAL_SCANS && remove_run_names_now(); ++scan) {
  }
}

void build_files_reset() {
  registry &held = files();
  std::lock_guard<std::mutex> guard(held.lock);
  held.ahead.clear();
  held.runs.clear();
  held.used_up.clear();
  held.lists.clear();
  held.temporaries.clear();
  held.installing = false;
}
