// Checks before a build writes anything, and the clearing of stale runs.
#include "indexer/preflight.h"

#include "format/index_format.h"
#include "indexer/console.h"
#include "indexer/index_files.h"
#include "indexer/indexing_pass.h"
#include "indexer/journal.h"
#include "indexer/noise.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int16_t FATAL_NUMBER = 100;
constexpr const char *FIRST_RUN_LIST = "log.000";
constexpr const char *RUN_LIST_PREFIX = "log.";

// The run lists and run files of the working directory, sorted.
std::vector<std::string> run_names() {
  std::vector<std::string> names;
  if (DIR *directory = opendir(".")) {
    while (const dirent *entry = readdir(directory))
      if (is_run_list_or_run_name(entry->d_name)) names.push_back(entry->d_name);
    closedir(directory);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What stands under NAME when it is no file a build may write, else nullptr.
const char *unsafe_kind(const std::string &name) {
  struct stat info;
  if (lstat(name.c_str(), &info) != 0) return nullptr;
  if (S_ISLNK(info.st_mode)) return "a symbolic link";
  if (S_ISFIFO(info.st_mode)) return "a named pipe";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (S_ISREG(info.st_mode) && info.st_nlink > 1) return "a file with more than one link";
  return nullptr;
}

// NAME cannot be created: a directory stands there, or the system refuses
// the name itself (too long, a missing folder is left to the create).
bool cannot_create(const std::string &name) {
  struct stat info;
  if (lstat(name.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  return errno != ENOENT;
}

// An index file: its final and its temporary name must both be free.
bool cannot_create_index_file(const std::string &name) {
  return cannot_create(name) || cannot_create(temporary_name(name));
}

// The working directory has been removed: nothing can be created there.
bool working_directory_removed() {
  struct stat info;
  return stat(".", &info) == 0 && info.st_nlink == 0;
}

[[noreturn]] void refuse_with_report(int16_t code, const char *message, const std::string &name) {
  report_error(code, message, name.c_str(), "", FATAL_NUMBER);
  indexer_fail();
}

// The checking loop's line for each of the first FILES listed files.
void print_tested(int files) {
  if (!console_shows_steps()) return;
  for (int i = 1; i <= files; ++i) std::printf("\nTesting file number: %d", i);
}

// The console of the checking loop over FILES listed files, as the build
// prints it before it goes on (the count report on the console only).
void print_checked(int files) {
  print_tested(files);
  if (console_shows_summary()) std::printf("\n%d file(s) to be indexed    ", files);
}

[[noreturn]] void refuse_after_count(int files, const std::string &line) {
  print_checked(files);
  std::fputs(line.c_str(), stdout);
  indexer_fail();
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void refuse_unsafe_outputs(const char *index_name) {
  std::vector<std::string> names;
  for (const std::string &name : index_file_names(index_name)) {
    names.push_back(name);
    names.push_back(temporary_name(name));
  }
  names.push_back(install_mark_name(index_name));
  names.push_back(FIRST_RUN_LIST);
  names.push_back(JOURNAL_NAME);
  names.push_back(ERROR_LOG_NAME);
  for (const std::string &name : run_names()) names.push_back(name);
  for (const std::string &name : names) {
    if (const char *kind = unsafe_kind(name)) {
      std::printf("\n ERROR -- the output file %s is %s: nothing is done", name.c_str(), kind);
      indexer_fail();
    }
  }
}

void check_build_inputs(const char *list_name, const char *index_name) {
  const std::vector<std::string> index_files = index_file_names(index_name);
  const std::string &table = index_files[0], &section = index_files[1];
  if (working_directory_removed() || cannot_create_index_file(table))
    refuse_with_report(1, "can't open TBL file ", table);
  if (cannot_create_index_file(section)) refuse_with_report(2, "can't open SEC file ", section);
  if (cannot_create(FIRST_RUN_LIST))
    refuse_with_report(3, "can't open LOGFILE file ", FIRST_RUN_LIST);
  if (!load_source_list(list_name))
    refuse_with_report(4, "can't open list_of_files_file ", list_name);

  int files = 0;
  for (const source_entry &entry : source_list_entries()) {
    int fd = open_regular_file(entry.path.c_str(), "rb");
    if (fd < 0) {
      print_tested(files);
      refuse_with_report(5, "can't open textfile ", entry.path);
    }
    close(fd);
    ++files;
  }
  if (files > 0) {
    int fd = open_regular_file(NOISE_FILE_NAME, "rb");
    if (fd < 0)
      refuse_after_count(files, std::string("\n ERROR -- cant open file ") + NOISE_FILE_NAME);
    close(fd);
    const std::string titles = index_names_of(index_name).tib;
    if (cannot_create_index_file(titles))
      refuse_after_count(files, "\n ERROR -- can't open title file " + titles);
  }
  for (const std::string &name : run_names()) {
    if (!cannot_create(name)) continue;
    if (name.compare(0, 4, RUN_LIST_PREFIX) == 0)
      refuse_after_count(files, "\n FILE ERROR 8 -- can't open output log file=" + name);
    refuse_after_count(files, "\n ERROR -- can't create run file " + name);
  }
  const index_names index = index_names_of(index_name);
  const std::string &merge_log = index.lgf, &alp = index.alp, &bin = index.bin;
  if (cannot_create_index_file(merge_log))
    refuse_after_count(files, "\n FILE ERROR 8 -- can't open output log file=" + merge_log);
  if (!is_ascii_alnum(alp[0])) refuse_after_count(files, "\n BAD INDEX FILE NAME");
  if (cannot_create_index_file(alp))
    refuse_after_count(files, "\nFILE ERROR 9 -- can't open alpha index file " + alp);
  if (cannot_create_index_file(bin))
    refuse_after_count(files, "\nFILE ERROR 10 -- can't open binary index file " + bin);
}

void remove_stale_runs() {
  for (const std::string &name : run_names()) {
    struct stat info;
    if (lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1)
      unlink(name.c_str());
  }
}
