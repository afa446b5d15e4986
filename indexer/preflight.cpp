// Checks before a build writes anything.
#include "indexer/preflight.h"

#include "format/index_format.h"
#include "format/text_bytes.h"
#include "indexer/build_files.h"
#include "indexer/console.h"
#include "indexer/hints.h"
#include "indexer/index_files.h"
#include "indexer/indexing_pass.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/listed_opens.h"
#include "indexer/noise.h"
#include "indexer/reports.h"
#include "indexer/splitter.h"
#include "indexer/text_format.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {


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

// The checking loop's line for each of the first FILES listed files.
void print_tested(int files) {
  if (!console_shows_steps()) return;
  for (int i = 1; i <= files; ++i) std::printf(reports::TESTING_FILE, i);
}

// The console of the checking loop over FILES listed files, as the build
// prints it before it goes on (the count report on the console only).
void print_checked(int files) {
  print_tested(files);
  if (console_shows_summary()) std::printf(reports::FILES_CHECKED, files);
}

// Refuses the build after the console of the checking loop: the console
// line FORMAT of the report table with ARGS.
template <typename... Args>
[[noreturn]] void refuse_after_count(int files, const char *format, Args... args) {
  print_checked(files);
  fail_console(format, args...);
}

}  // namespace

void refuse_index_name_with_folder(const char *index_name) {
  if (std::strchr(index_name, '/') != nullptr) fail_console(reports::INDEX_NAME_FOLDER, index_name);
}

void refuse_unsafe_outputs(const char *index_name) {
  std::vector<std::string> names = index_file_names_staged(index_name);
  names.push_back(FIRST_RUN_LIST);
  names.push_back(JOURNAL_NAME);
  names.push_back(ERROR_LOG_NAME);
  for (const std::string &name : run_names()) names.push_back(name);
  for (const std::string &name : names) {
    if (const char *kind = unsafe_kind(name)) {
      fail_console(reports::UNSAFE_OUTPUT, name.c_str(), kind);
    }
  }
}

void check_build_inputs(const char *list_name, const char *index_name) {
  const std::vector<std::string> index_files = index_file_names(index_name);
  const std::string &table = index_files[0], &section = index_files[1];
  if (working_directory_removed() || cannot_create_index_file(table))
    fail_report(reports::TABLE_FILE, table.c_str());
  if (cannot_create_index_file(section)) fail_report(reports::SECTION_FILE, section.c_str());
  if (cannot_create(FIRST_RUN_LIST)) fail_report(reports::RUN_LIST_FILE, FIRST_RUN_LIST);
  if (!load_source_list(list_name)) fail_report(reports::SOURCE_LIST, list_name);

  int files = 0;
  source_entry entry;
  if (build_jobs() > 1 && source_list_count() > 0) {
    // the opens on threads, the first failure in list order
    listed_opens opens(build_jobs(), false);
    for (listed_open open; opens.next(entry, open); ++files) {
      if (open.opened) continue;
      print_tested(files);
      hint_unopened_listed_file(list_name, files + 1, entry.path, entry.description,
                                split_path_may_begin_with(entry.path[0]));
      fail_report(reports::LISTED_FILE, entry.path.c_str());
    }
  } else {
    source_list_reader entries;
    for (; entries.next(entry); ++files) {
      int fd = open_regular_file(entry.path.c_str(), "rb");
      if (fd < 0) {
        print_tested(files);
        hint_unopened_listed_file(list_name, files + 1, entry.path, entry.description,
                                  split_path_may_begin_with(entry.path[0]));
        fail_report(reports::LISTED_FILE, entry.path.c_str());
      }
      close(fd);
    }
  }
  if (files > 0) {
    int fd = open_regular_file(NOISE_FILE_NAME, "rb");
    if (fd < 0) {
      hint_missing_noise_file();
      refuse_after_count(files, reports::NOISE_FILE, NOISE_FILE_NAME);
    }
    close(fd);
    const std::string titles = index_names_of(index_name).tib;
    if (cannot_create_index_file(titles))
      refuse_after_count(files, reports::TITLE_FILE, titles.c_str());
  }
  for (const std::string &name : run_names()) {
    if (!cannot_create(name)) continue;
    if (name.compare(0, sizeof RUN_LIST_PREFIX - 1, RUN_LIST_PREFIX) == 0)
      refuse_after_count(files, reports::OUTPUT_LOG_OPEN, name.c_str());
    refuse_after_count(files, reports::RUN_CREATE, name.c_str());
  }
  // Every listed file is a document at least (and holds a run at least):
  // a list of more files than the index can number fails in its indexing
  // loop whatever the texts hold, so it is refused now.
  if (files > INDEX_MAX_DOCUMENTS) {
    print_checked(files);
    fail_console_text(
        format_text(reports::TOO_MANY_DOCUMENTS, static_cast<long>(INDEX_MAX_DOCUMENTS)) +
        format_text(reports::SPLIT_THE_LIST, files, static_cast<long>(INDEX_MAX_DOCUMENTS)));
  }
  const index_names index = index_names_of(index_name);
  const std::string &merge_log = index.lgf, &alp = index.alp, &bin = index.bin;
  if (cannot_create_index_file(merge_log))
    refuse_after_count(files, reports::OUTPUT_LOG_OPEN, merge_log.c_str());
  if (!is_ascii_alnum(alp[0])) refuse_after_count(files, reports::BAD_INDEX_NAME);
  if (cannot_create_index_file(alp))
    refuse_after_count(files, reports::ALPHA_OPEN, alp.c_str());
  if (cannot_create_index_file(bin))
    refuse_after_count(files, reports::BINARY_OPEN, bin.c_str());
}
