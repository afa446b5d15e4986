// Whole reads and writes on file descriptors.
#include "format/fd_io.h"

#include <unistd.h>

#include <cerrno>

// Each loop here asks again for whatever is still missing after a short transfer or a signal. The
// two positioned calls leave the descriptor's file offset alone, while write_all moves it on.
size_t pread_upto(int fd, void *bytes, size_t size, uint64_t pos, bool *failed) {
  char *to = static_cast<char *>(bytes);
  size_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd, to + got, size - got, static_cast<off_t>(pos + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (failed != nullptr) *failed = true;
      break;
    }
    // A read of zero bytes is the end of the file: the count falls short, but *failed stays
    // untouched.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool pwrite_fully(int fd, const void *bytes, size_t size, uint64_t pos) {
  const char *from = static_cast<const char *>(bytes);
  while (size > 0) {
    ssize_t n = pwrite(fd, from, size, static_cast<off_t>(pos));
    if (n < 0 && errno == EINTR) continue;
    // Taking nothing counts as a refusal, since asking again might never end.
    if (n <= 0) return false;
    from += n;
    size -= static_cast<size_t>(n);
    pos += static_cast<uint64_t>(n);
  }
  return true;
}

size_t write_all(int fd, const void *data, size_t size) {
  const char *at = static_cast<const char *>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, at + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}
