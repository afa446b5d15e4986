// Appends gathered into blocks.
#include "indexer/gathered_file.h"

#include "format/fd_io.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

// Small appends are copied into a block per file, and write_all gets the block in one go. start
// enlists the object in this table, put fills the block or bypasses it, and stop flushes once more
// before freeing it. The table holds bare pointers, so an object must be taken out before it dies.
// A signal handler may read the fields at any moment, so the order of the stores matters.
gathered_file *started[MAX_GATHERED_FILES] = {};


// The soft file-size limit of the process, or -1 for none; asked once.
off_t file_size_limit() {
  static const off_t limit = [] {
    struct rlimit rl;
    if (getrlimit(RLIMIT_FSIZE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return off_t{-1};
    return static_cast<off_t>(rl.rlim_cur);
  }();
  return limit;
}

void enlist(gathered_file *file) {
  for (gathered_file *&slot : started)
    if (slot == nullptr || slot == file) {
      slot = file;
      return;
    }
}

void delist(gathered_file *file) {
  for (gathered_file *&slot : started)
    if (slot == file) slot = nullptr;
}

}  // namespace

// Bytes still gathered are not written here; stop or a flush has to come first.
gathered_file::~gathered_file() { delist(this); }

void gathered_file::start(int fd, off_t size, block_written written, void *context) {
  if (fd_ >= 0) stop();
  block_.resize(GATHERED_BLOCK_SIZE);
  used_ = 0;
  size_ = size;
  direct_ = false;
  failed_ = false;
  written_ = written;
  context_ = context;
  std::atomic_signal_fence(std::memory_order_release);
  fd_ = fd;  // gathering from now on, the block in place
  enlist(this);
}

void gathered_file::stop() {
  if (fd_ < 0) return;
  flush();
  // Cleared before the block is freed, since the signal handler takes fd_ >= 0 to mean the block
  // can be read.
  fd_ = -1;
  std::atomic_signal_fence(std::memory_order_release);
  delist(this);
  std::vector<char>().swap(block_);
}

bool gathered_file::flush() {
  if (fd_ < 0 || used_ == 0) return true;
  flushing_ = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  size_t size = used_;
  size_t taken = write_all(fd_, block_.data(), size);
  // Emptied while flushing_ is still set; the other way round, a signal in between would write the
  // block twice.
  used_ = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  flushing_ = 0;
  // the file holds what was taken; the rest is lost, as piece by piece
  size_ -= static_cast<off_t>(size - taken);
  if (taken < size) failed_ = true;
  if (written_ != nullptr) written_(context_, taken, size);
  return taken == size;
}

size_t gathered_file::put(const void *data, size_t size) {
  if (fd_ < 0) return 0;
  off_t limit = file_size_limit();
  // With a limit of 1000 and size_ at 990, a piece of 10 is still gathered, but one of 20 switches
  // to direct writes until the next start.
  if (!direct_ && limit >= 0 && size_ + static_cast<off_t>(size) > limit) {
    flush();
    direct_ = true;
  }
  // Flushing first keeps the pieces in order, also when the piece is larger than a block and is
  // written directly below.
  if (!direct_ && used_ + size > GATHERED_BLOCK_SIZE) flush();
  if (direct_ || size > GATHERED_BLOCK_SIZE) {
    size_t taken = write_all(fd_, data, size);
    size_ += static_cast<off_t>(taken);
    if (taken < size) failed_ = true;
    return taken;
  }
  std::memcpy(block_.data() + used_, data, size);
  std::atomic_signal_fence(std::memory_order_release);  // the bytes before the count
  used_ = used_ + size;
  size_ += static_cast<off_t>(size);
  return size;
}

void flush_gathered_files() {
  for (gathered_file *file : started)
    if (file != nullptr) file->flush();
}

void flush_gathered_files_at_signal() {
  for (gathered_file *file : started)
    if (file != nullptr && file->fd_ >= 0 && file->flushing_ == 0 && file->used_ > 0)
      write_all(file->fd_, file->block_.data(), file->used_);
}
