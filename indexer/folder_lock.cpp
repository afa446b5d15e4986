// The lock of the working directory.
#include "indexer/folder_lock.h"

#include "indexer/journal.h"
#include "indexer/reports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Holds an flock through an open descriptor of the current directory, kept in one file-scope
// record; the lock lasts while that descriptor stays open.
constexpr int NO_DIRECTORY = -1;

struct lock_state {
  int fd;       // the locked directory, or NO_DIRECTORY
  dev_t device;
  ino_t inode;
};

lock_state held = {NO_DIRECTORY, 0, 0};

}  // namespace

void lock_working_directory() {
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    close(fd);
    return;
  }
  if (held.fd != NO_DIRECTORY) {
    // A second flock through the new descriptor would conflict with the process's own lock and be
    // reported as busy, so the same directory is recognised by device and inode first.
    if (held.device == info.st_dev && held.inode == info.st_ino) {
      close(fd);
      return;
    }
    unlock_working_directory();
  }
  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK) {
    close(fd);
    fail_console(reports::FOLDER_BUSY);
  }
  // A file system without locks: built as before.
  held = {fd, info.st_dev, info.st_ino};
}

void unlock_working_directory() {
  if (held.fd == NO_DIRECTORY) return;
  // Closing its last descriptor releases an flock.
  close(held.fd);
  held = {NO_DIRECTORY, 0, 0};
}
