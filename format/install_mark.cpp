// The install mark's lock: made locked, waited on by readers.
#include "format/install_mark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// flock(FD, HOW), again after a signal.
int lock(int fd, int how) {
  int result;
  do {
    result = flock(fd, how);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The folder PATH lies in ("." when it names none).
std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file without a name in PATH's folder, locked, then given the name PATH:
// the name never stands for an unlocked file. -1 when the file system or
// the system cannot make such a file (errno EEXIST when PATH is taken).
int create_locked_then_named(const std::string &path) {
  int fd = open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (lock(fd, LOCK_EX) == 0) {
    if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return fd;
    if (errno != EEXIST) {
      // Naming a descriptor's file without the right to do so directly.
      std::string proc = "/proc/self/fd/" + std::to_string(fd);
      if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return fd;
      }
    }
  }
  int saved = errno;
  close(fd);
  errno = saved;
  return -1;
}

}  // namespace

int install_mark_create(const std::string &path) {
  int fd = create_locked_then_named(path);
  if (fd >= 0 || errno == EEXIST) return fd;
  // Made by name and then locked: a reader that comes in between takes the
  // install for a killed one.
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) lock(fd, LOCK_EX);
  return fd;
}

int install_mark_lock(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (lock(fd, LOCK_EX) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

install_mark_state install_mark_check(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    struct stat there;
    if (errno == ENOENT || (lstat(path.c_str(), &there) != 0 && errno == ENOENT)) {
      return install_mark_state::none;
    }
    return install_mark_state::killed;  // there, but no lock can be asked of it
  }
  if (lock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    lock(fd, LOCK_SH);  // held until the install has removed the mark
    close(fd);
    return install_mark_state::finished;
  }
  // Nobody holds it: a killed install, unless the install that held it
  // removed it between the open and the lock.
  struct stat held, named;
  bool same = fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
              held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  close(fd);
  return same ? install_mark_state::killed : install_mark_state::finished;
}
