// Index files written under temporary names and installed together.
#include "indexer/index_files.h"

#include "format/index_format.h"
#include "format/install_mark.h"
#include "indexer/build_files.h"
#include "indexer/gathered_file.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/reports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *TEMPORARY_SUFFIX = ".tmp";

// The temporaries this build created are held by the build's registry
// (build_files.h), which removes them at a failure unless the install has
// them.
struct staging_state {
  bool on;                 // temporaries are used
  std::string index_name;  // of the build staging is on for
};

staging_state staging = {false, {}};

// Set once this build's installer is started (it makes the mark): read by
// a signal's cleanup, which then leaves the temporaries to the install.
volatile sig_atomic_t install_begun = 0;

bool exists(const std::string &name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0;
}

// Renames the temporaries of FINAL_NAMES that are there over their final
// names. The first rename that fails is shown on the console and stops it:
// false.
bool rename_temporaries(const std::vector<std::string> &final_names) {
  for (const std::string &name : final_names) {
    std::string temporary = temporary_name(name);
    if (!exists(temporary)) continue;
    if (std::rename(temporary.c_str(), name.c_str()) != 0) {
      std::printf(reports::INSTALL_RENAME, temporary.c_str(), name.c_str());
      std::fflush(stdout);
      return false;
    }
  }
  return true;
}

// How an install ended.
enum class install_end { done, rename_failed, no_mark };

// Exit status of an installer that could not create the install mark.
constexpr int INSTALLER_NO_MARK = 2;

// The install itself: the mark created (unless it is that of a killed
// install being completed, CREATE_MARK false), the renames, the mark removed.
install_end install(const std::vector<std::string> &final_names, const std::string &mark,
                    bool create_mark) {
  int created = -1;
  if (create_mark) {
    created = install_mark_create(mark);
    if (created < 0) return install_end::no_mark;
  }
  bool done = rename_temporaries(final_names);
  if (done) unlink(mark.c_str());
  if (created >= 0) close(created);
  return done ? install_end::done : install_end::rename_failed;
}

// The install, made by a process of its own that ignores the signals that
// end a program, so that once begun it is completed even when the build
// itself is killed (a reader then finds the new index, not a part of it);
// without such a process it is made here. The mark is made locked and its
// lock held while the renames are made: readers wait for them on it. The
// installer makes the mark itself, so that a build killed before the
// installer began leaves no mark. A killed install is completed with
// CREATE_MARK false and MARK_FD the lock of its mark (-1 when it could not
// be locked), shared with the installer and closed here.
install_end install_once_begun(const std::vector<std::string> &final_names,
                               const std::string &mark, bool create_mark, int mark_fd) {
  std::fflush(stdout);  // nothing buffered twice
  // The build's caught signals wait until the installer ignores them: it
  // never runs their cleanup.
  sigset_t mask;
  block_caught_signals(&mask);
  if (create_mark) install_begun = 1;  // the build's own install
  pid_t installer = fork();
  if (installer != 0) restore_signal_mask(&mask);
  if (installer == 0) {
    for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE})
      std::signal(signal_number, SIG_IGN);
    install_end end = install(final_names, mark, create_mark);
    _exit(end == install_end::done ? 0 : end == install_end::no_mark ? INSTALLER_NO_MARK : 1);
  }
  if (installer < 0) {
    install_end end = install(final_names, mark, create_mark);
    if (mark_fd >= 0) close(mark_fd);
    return end;
  }
  int status = 0;
  bool waited = true;
  while (waitpid(installer, &status, 0) < 0) {
    if (errno != EINTR) {
      waited = false;
      break;
    }
  }
  if (mark_fd >= 0) close(mark_fd);
  if (!waited || !WIFEXITED(status)) return install_end::rename_failed;
  if (WEXITSTATUS(status) == INSTALLER_NO_MARK) return install_end::no_mark;
  return WEXITSTATUS(status) == 0 ? install_end::done : install_end::rename_failed;
}

}  // namespace

std::vector<std::string> index_file_names(const char *index_name) {
  const index_names names = index_names_of(index_name);
  return {names.tbl, names.sec, names.tib, names.lgf, names.bin, names.dot, names.alp};
}

std::vector<std::string> index_file_names_staged(const char *index_name) {
  std::vector<std::string> names;
  for (const std::string &name : index_file_names(index_name)) {
    names.push_back(name);
    names.push_back(temporary_name(name));
  }
  names.push_back(install_mark_name(index_name));
  return names;
}

std::string temporary_name(const std::string &final_name) { return final_name + TEMPORARY_SUFFIX; }

std::string install_mark_name(const char *index_name) { return index_names_of(index_name).mark; }

void begin_staging(const char *index_name) {
  const std::vector<std::string> names = index_file_names(index_name);
  const std::string mark = install_mark_name(index_name);
  // A killed install: every temporary left is complete. Readers wait while
  // it is completed, as for any install.
  // (A mark that cannot be locked is completed all the same.)
  if (exists(mark)) {
    // (One that cannot be locked is completed all the same.)
    if (install_once_begun(names, mark, false, install_mark_lock(mark)) != install_end::done) {
      indexer_fail();
    }
  }
  // what a killed build left: the temporaries, the mark, the runs
  std::vector<std::string> left;
  for (const std::string &name : names) left.push_back(temporary_name(name));
  left.push_back(mark);
  remove_files_left(left);
  staging = {true, index_name};
  on_indexer_fail(remove_build_files);
}

FILE *open_index_file(const std::string &final_name, const char *mode, const char *role,
                      const char *label) {
  if (!staging.on) return fopenlog(final_name.c_str(), mode, role, label);
  std::string temporary = temporary_name(final_name);
  note_temporary(temporary);  // before it is made: a failure from then on removes it
  return fopenlog_as(temporary.c_str(), final_name.c_str(), mode, role, label);
}

FILE *open_index_file_unjournalled(const std::string &final_name, const char *mode) {
  if (!staging.on) return open_regular_stream(final_name.c_str(), mode);
  std::string temporary = temporary_name(final_name);
  note_temporary(temporary);
  return open_regular_stream(temporary.c_str(), mode);
}

void install_index_files() {
  flush_gathered_files();  // the logs and the title file whole before the index is in place
  if (!staging.on || !temporaries_made()) return;
  const std::string mark = install_mark_name(staging.index_name.c_str());
  temporaries_installing(true);
  switch (install_once_begun(index_file_names(staging.index_name.c_str()), mark, true, -1)) {
    case install_end::done:
      break;
    case install_end::no_mark:
      temporaries_installing(false);  // nothing was renamed: the temporaries go
      install_begun = 0;
      fail_console(reports::INSTALL_MARK, mark.c_str());
    case install_end::rename_failed:
      indexer_fail();
  }
  forget_temporaries();
}

bool index_install_begun() { return install_begun != 0; }

void index_files_reset() {
  staging = {false, {}};
  forget_temporaries();
  on_indexer_fail(nullptr);
}
