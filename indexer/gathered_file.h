// Writes to a file that the build's own thread appends to piece by piece
// (the journal, the error log, the title file, the first run list), gathered
// in memory and handed to the system a block at a time: a build on several
// workers issues tens of thousands of small entries, and one write per
// entry would hold its issuing thread in the kernel.
//
// What the file holds once the block is written is what writing every piece
// on its own would have left, also when the system refuses a part of it:
//   - a file-size limit (RLIMIT_FSIZE; wordcat ignores SIGXFSZ, so a write
//     past it fails): as soon as a piece would take the file past it, what
//     is gathered is written and that piece and every later one go to the
//     system on their own, so the piece the limit cuts is cut where it
//     always was and its writer learns of it at once, as in the sequential
//     build;
//   - any other refusal (a full disk) shows at the block's write: the
//     writer learns how much of the block the system took.
// Pieces are in the file once the block is written: when it is full, and at
// flush_gathered_files, which the builder calls before every end it
// controls (a completed build, indexer_fail), before it waits for a key and
// before it installs the index files, and at a caught signal
// (flush_gathered_files_at_signal). A build killed by SIGKILL, or by a
// caught signal while it was changing a block, may lack the last block of
// each file.
//
// State: each gathered_file holds its block; the started ones are listed
// (a fixed table, MAX_GATHERED_FILES) for flush_gathered_files. Used by one
// thread only.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <cstddef>
#include <vector>

// Bytes gathered before a block is handed to the system.
constexpr size_t GATHERED_BLOCK_SIZE = 64 * 1024;
constexpr int MAX_GATHERED_FILES = 8;

class gathered_file {
 public:
  gathered_file() = default;
  ~gathered_file();
  gathered_file(const gathered_file &) = delete;
  gathered_file &operator=(const gathered_file &) = delete;

  // Gathers from now on what is put for FD, a file written at its end
  // (O_APPEND or positioned there) that holds SIZE bytes. WRITTEN, when
  // given, is told of every block handed to the system: its SIZE and the
  // bytes the system TAKEN of it (with CONTEXT).
  using block_written = void (*)(void *context, size_t taken, size_t size);
  void start(int fd, off_t size, block_written written = nullptr, void *context = nullptr);
  // Writes what is gathered and stops gathering (FD is not closed).
  void stop();
  bool gathering() const { return fd_ >= 0; }
  // The size limit is reached: every piece goes to the system on its own.
  bool writes_alone() const { return direct_; }
  // The system has taken less than it was given, once at least.
  bool failed() const { return failed_; }

  // Puts SIZE bytes of DATA. Returns the bytes the file takes of them as far
  // as is known now: all when they are gathered, else what the system took.
  size_t put(const void *data, size_t size);

  // Hands what is gathered to the system. False when it took less.
  bool flush();

 private:
  int fd_ = -1;
  off_t size_ = 0;              // bytes the file holds, gathered ones included
  bool direct_ = false;         // the size limit is reached: every piece on its own
  bool failed_ = false;
  // GATHERED_BLOCK_SIZE bytes while gathering, of which USED_ are filled.
  // A signal handler on this thread may look at them (see
  // flush_gathered_files_at_signal): bytes are copied in before USED_ counts
  // them, and FLUSHING_ is set while the block is handed to the system.
  std::vector<char> block_;
  volatile size_t used_ = 0;
  volatile sig_atomic_t flushing_ = 0;
  block_written written_ = nullptr;
  void *context_ = nullptr;

  friend void flush_gathered_files_at_signal();
};

// Writes every started gathered_file's block (see above).
void flush_gathered_files();

// The same from a signal handler on the builder's thread, which it may have
// stopped inside a gathered_file: each block as far as it is filled, its
// writer not told, except a block that was being handed to the system
// then. Async-signal-safe.
void flush_gathered_files_at_signal();

