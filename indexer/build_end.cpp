// The end of a build that does not complete: its own files removed.
#include "indexer/build_end.h"

#include "indexer/build_state.h"
#include "indexer/gathered_file.h"
#include "indexer/index_files.h"
#include "indexer/indexing_pass.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int CAUGHT_COUNT = static_cast<int>(sizeof CAUGHT_SIGNALS / sizeof CAUGHT_SIGNALS[0]);
// Scans of the folder at a signal: a name removed during a scan may hide
// another from it, so the folder is scanned again while a scan removes any.
constexpr int SIGNAL_SCANS = 4;

struct ending_state {
  bool armed = false;
  struct sigaction replaced[CAUGHT_COUNT] = {};  // what each handler replaced
  bool handled[CAUGHT_COUNT] = {};               // a handler of ours is set
  std::vector<std::string> temporaries;          // of the index files
};

ending_state ending;

// One entry of the system's directory listing (getdents64).
struct listed_entry {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Removes every run file and run list of the working directory: regular
// files of one link, as remove_stale_runs takes them. Async-signal-safe (no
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

// SIGINT, SIGTERM, SIGHUP during the build (see build_end.h).
void end_at_signal(int signal_number) {
  console_give_back_at_signal();
  close_file_creation();
  flush_gathered_files_at_signal();  // the logs whole, where it can be
  if (!index_install_begun()) {
    for (const std::string &name : ending.temporaries) unlink(name.c_str());
    for (int scan = 0; scan < SIGNAL_SCANS && remove_run_names_now(); ++scan) {
    }
  }
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal_number, &plain, nullptr);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);  // not reached: the signal ends the process
}

}  // namespace

void remove_build_files() {
  // The run files: those of the working directory this build noted (what
  // a worker made ahead is removed by its pass's stop).
  std::vector<std::string> runs;
  if (DIR *folder = opendir(".")) {
    while (const dirent *entry = readdir(folder))
      if (is_run_list_or_run_name(entry->d_name) && is_run_file_of_build(entry->d_name))
        runs.push_back(entry->d_name);
    closedir(folder);
  }
  for (const std::string &name : runs)
    if (forget_run_file(name)) unlink(name.c_str());
  for (const std::string &name : run_lists_of_build()) unlink(name.c_str());
}

void end_build_cleanly(const char *index_name) {
  keep_failure_memory();
  on_indexer_fail(remove_build_files);
  if (ending.armed) return;
  ending.temporaries.clear();
  for (const std::string &name : index_file_names(index_name))
    ending.temporaries.push_back(temporary_name(name));
  struct sigaction handler = {};
  handler.sa_handler = end_at_signal;
  sigemptyset(&handler.sa_mask);
  for (int signal_number : CAUGHT_SIGNALS) sigaddset(&handler.sa_mask, signal_number);
  for (int i = 0; i < CAUGHT_COUNT; ++i) {
    ending.handled[i] = false;
    if (sigaction(CAUGHT_SIGNALS[i], nullptr, &ending.replaced[i]) != 0) continue;
    // a signal the build was started to ignore (nohup, a background job) stays ignored
    if (ending.replaced[i].sa_handler == SIG_IGN) continue;
    ending.handled[i] = sigaction(CAUGHT_SIGNALS[i], &handler, nullptr) == 0;
  }
  ending.armed = true;
}

void build_end_reached() {
  if (!ending.armed) return;
  for (int i = 0; i < CAUGHT_COUNT; ++i)
    if (ending.handled[i]) sigaction(CAUGHT_SIGNALS[i], &ending.replaced[i], nullptr);
  ending.armed = false;
}
