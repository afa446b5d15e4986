// Whole reads and writes on file descriptors: the system may take or give
// part of a request, or be interrupted by a signal, and each call here goes
// on until the request is done, the file ends or the system refuses. All
// are async-signal-safe.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Up to SIZE bytes of FD at POS into BYTES (fewer only at the end of the
// file or at a read error, which sets *FAILED when it is given).
size_t pread_upto(int fd, void *bytes, size_t size, uint64_t pos, bool *failed = nullptr);

// Up to SIZE bytes of FD at POS into BYTES (fewer only at the end of the
// file); -1 on a read error.
inline ssize_t pread_fully(int fd, void *bytes, size_t size, uint64_t pos) {
  bool failed = false;
  size_t got = pread_upto(fd, bytes, size, pos, &failed);
  return failed ? -1 : static_cast<ssize_t>(got);
}

// All SIZE bytes of BYTES to FD at POS; false when the system refused
// (or took nothing).
bool pwrite_fully(int fd, const void *bytes, size_t size, uint64_t pos);

// SIZE bytes of DATA to FD at its file offset; returns the bytes the system
// took (SIZE unless it refused).
size_t write_all(int fd, const void *data, size_t size);
