// What a part of the final pass reads and writes (final_parts.h): the
// lines of a byte range of a run, read with pread, and a piece of an index
// file, gathered in blocks and written in place or to a scratch file.
//
// Files: the scratch files "%08x.ZZZ" (named as runs of no pass), removed
// as soon as they are made.
#pragma once

#include "format/alp_line.h"
#include "format/fd_io.h"
#include "format/index_format.h"
#include "indexer/journal.h"
#include "indexer/line_reader.h"
#include "indexer/merge.h"
#include "indexer/text_format.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t PART_READ_BLOCK = 32 * 1024;  // bytes a part reads of a run at a time
constexpr size_t PIECE_BLOCK = 64 * 1024;      // bytes a piece gathers before it is written
constexpr size_t SCRATCH_COPY_BYTES = 4 * PIECE_BLOCK;  // bytes of a scratch file copied at a time
constexpr const char *PIECE_LETTERS = "ZZZ";   // scratch files are named as runs of no pass

// The lines of bytes [begin, end) of a run (END at a line start or the end
// of the file), read with pread into two buffers in turn: a refill moves
// the unread bytes into the other buffer, so the line handed out before the
// current one stays where it is until the next refill. The sink compares
// each line with the one before it.
class range_line_source final : public merge_source {
 public:
  static constexpr bool LINES_HAVE_SLACK = LINE_READ_SLACK >= LINE_KEY_BYTES;

  range_line_source() = default;
  ~range_line_source() override {
    std::free(buffers_[0]);
    std::free(buffers_[1]);
  }
  range_line_source(const range_line_source &) = delete;
  range_line_source &operator=(const range_line_source &) = delete;

  // False when no buffer can be had.
  bool start(int fd, uint64_t begin, uint64_t end) {
    fd_ = fd;
    next_read_ = begin;
    stop_ = end;
    begin_ = end_ = 0;
    failed_ = false;
    if (buffer_ == nullptr && !grow(PART_READ_BLOCK)) return false;
    return true;
  }

  bool next_line(std::string_view &line) override {
    const void *lf = std::memchr(buffer_ + begin_, '\n', end_ - begin_);
    if (lf == nullptr) return read_on(line);
    take(line, static_cast<size_t>(static_cast<const char *>(lf) - buffer_) + 1);
    return true;
  }

  // Every byte of the range was read.
  bool sound() const { return !failed_ && next_read_ == stop_; }

  // The range's lines are used up: RUN is noted in USED_UP.
  void note_used_up_in(std::vector<int> *used_up, int run) {
    used_up_ = used_up;
    run_ = run;
  }
  void used_up() override {
    if (used_up_ != nullptr) used_up_->push_back(run_);
  }

 private:
  void take(std::string_view &line, size_t stop) {
    line = std::string_view(buffer_ + begin_, stop - begin_);
    begin_ = stop;
  }

  bool read_on(std::string_view &line) {
    size_t searched = begin_;
    for (;;) {
      const void *lf = std::memchr(buffer_ + searched, '\n', end_ - searched);
      if (lf != nullptr) {
        take(line, static_cast<size_t>(static_cast<const char *>(lf) - buffer_) + 1);
        return true;
      }
      size_t seen = end_ - begin_;
      if (!refill()) break;
      searched = begin_ + seen;
    }
    if (begin_ == end_) return false;
    take(line, end_);  // the file's last line, without LF
    return true;
  }

  // Both buffers of CAPACITY bytes (and the slack), the unread bytes kept.
  bool grow(size_t capacity) {
    for (char *&buffer : buffers_) {
      char *grown = static_cast<char *>(std::malloc(capacity + LINE_READ_SLACK));
      if (grown == nullptr) return false;
      std::memset(grown + capacity, 0, LINE_READ_SLACK);
      if (buffer == buffer_ && buffer != nullptr) std::memcpy(grown, buffer_, end_);
      std::free(buffer);
      if (buffer == buffer_) buffer_ = grown;
      buffer = grown;
    }
    if (buffer_ == nullptr) buffer_ = buffers_[0];
    capacity_ = capacity;
    return true;
  }

  // Moves the unread bytes to the front of the other buffer (growing both
  // when they would fill it) and reads more after them.
  bool refill() {
    if (next_read_ >= stop_ || failed_) return false;
    size_t left = end_ - begin_;
    if (left == capacity_ && !grow(2 * capacity_)) {
      failed_ = true;
      return false;
    }
    char *other = buffer_ == buffers_[0] ? buffers_[1] : buffers_[0];
    std::memcpy(other, buffer_ + begin_, left);
    buffer_ = other;
    begin_ = 0;
    end_ = left;
    size_t want = static_cast<size_t>(std::min<uint64_t>(capacity_ - end_, stop_ - next_read_));
    ssize_t got = pread_fully(fd_, buffer_ + end_, want, next_read_);
    if (got != static_cast<ssize_t>(want)) {  // a read error, or the run shrank
      failed_ = true;
      return false;
    }
    end_ += want;
    next_read_ += want;
    return true;
  }

  int fd_ = -1;
  uint64_t next_read_ = 0;  // file position of the next byte to read
  uint64_t stop_ = 0;       // end of the range
  char *buffers_[2] = {nullptr, nullptr};  // capacity_ + LINE_READ_SLACK bytes each
  char *buffer_ = nullptr;  // the one being read
  size_t capacity_ = 0;
  size_t begin_ = 0;        // begin_..end_ not yet handed out
  size_t end_ = 0;
  bool failed_ = false;
  std::vector<int> *used_up_ = nullptr;  // where the end of the range is noted
  int run_ = 0;                          // as this run of the group
};

// What one part writes into one index file: a block gathered in memory,
// written when full to the file itself at its running offset (the first
// part) or to a scratch file of its own, which is named as a run of no pass
// and removed at once, so that no name is left behind.
class index_piece {
 public:
  index_piece() = default;
  ~index_piece() {
    std::free(block_);
    if (scratch_ >= 0) close(scratch_);
  }
  index_piece(const index_piece &) = delete;
  index_piece &operator=(const index_piece &) = delete;

  // DIRECT >= 0: the piece is the beginning of that file. NUMBER names the
  // scratch file. False when no block can be had.
  bool start(int direct, unsigned number) {
    direct_ = direct;
    number_ = number;
    block_ = static_cast<char *>(std::malloc(PIECE_BLOCK));
    return block_ != nullptr;
  }

  char *room(size_t length) {
    if (length > PIECE_BLOCK - used_) flush();
    return block_ + used_;
  }
  void added(size_t length) { used_ += length; }

  void add(const char *bytes, size_t length) {
    if (length > PIECE_BLOCK) {  // longer than any block: written on its own
      flush();
      write_out(bytes, length);
      return;
    }
    std::memcpy(room(length), bytes, length);
    used_ += length;
  }

  uint64_t size() const { return written_ + used_; }
  bool failed() const { return failed_; }

  // The first part's piece: the bytes still gathered go to their place.
  void finish_in_place() { flush(); }

  // Copies the piece to FD at BASE. With RAISE, each line's offset (the
  // alphabetic index: the ten columns before the count) is raised by
  // OFFSET_BASE on the way.
  bool copy_to(int fd, uint64_t base, bool raise, uint32_t offset_base) {
    if (failed_) return false;
    if (!raise) {
      if (!copy_scratch(fd, base)) return false;
      return pwrite_fully(fd, block_, used_, base + written_);
    }
    // The scratch file in blocks, then the gathered tail; whole lines are
    // raised and written, a line cut by a block is carried to the next.
    std::vector<char> bytes;
    uint64_t read = 0, out = base;
    size_t carried = 0;
    for (;;) {
      bool last = read == written_;
      size_t more = last ? used_ : static_cast<size_t>(std::min<uint64_t>(PIECE_BLOCK, written_ - read));
      bytes.resize(carried + more);
      if (last) {
        if (more > 0) std::memcpy(bytes.data() + carried, block_, more);
      } else if (pread_fully(scratch_, bytes.data() + carried, more, read) != static_cast<ssize_t>(more)) {
        return false;
      }
      read += last ? 0 : more;
      size_t whole = raise_lines(bytes.data(), carried + more, offset_base);
      if (!pwrite_fully(fd, bytes.data(), whole, out)) return false;
      out += whole;
      carried = carried + more - whole;
      if (carried > 0) std::memmove(bytes.data(), bytes.data() + whole, carried);
      if (last) return carried == 0;
    }
  }

 private:
  void flush() {
    if (used_ > 0) write_out(block_, used_);
    used_ = 0;
  }

  void write_out(const char *bytes, size_t length) {
    if (failed_) return;
    if (direct_ >= 0) {
      failed_ = !pwrite_fully(direct_, bytes, length, written_);
    } else {
      if (scratch_ < 0 && !open_scratch()) {
        failed_ = true;
        return;
      }
      failed_ = !pwrite_fully(scratch_, bytes, length, written_);
    }
    written_ += length;
  }

  bool open_scratch() {
    std::string name = format_text("%08x.%s", number_, PIECE_LETTERS);
    enter_file_creation();
    scratch_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    leave_file_creation();
    if (scratch_ < 0) return false;
    unlink(name.c_str());
    return true;
  }

  // The scratch file's bytes to FD at BASE, a few blocks at a time.
  bool copy_scratch(int fd, uint64_t base) {
    if (written_ == 0) return true;
    std::vector<char> bytes(SCRATCH_COPY_BYTES);
    for (uint64_t at = 0; at < written_;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(SCRATCH_COPY_BYTES, written_ - at));
      if (pread_fully(scratch_, bytes.data(), n, at) != static_cast<ssize_t>(n) ||
          !pwrite_fully(fd, bytes.data(), n, base + at))
        return false;
      at += n;
    }
    return true;
  }

  // Raises the offset of every whole line of BYTES by OFFSET_BASE; returns
  // the bytes of those lines.
  static size_t raise_lines(char *bytes, size_t size, uint32_t offset_base) {
    if (size == 0) return 0;
    size_t start = 0;
    for (;;) {
      char *lf = static_cast<char *>(std::memchr(bytes + start, '\n', size - start));
      if (lf == nullptr) return start;
      size_t stop = static_cast<size_t>(lf - bytes) + 1;
      index_alp_raise_offset(bytes + start, stop - start, static_cast<long>(offset_base));
      start = stop;
    }
  }

  int direct_ = -1;
  unsigned number_ = 0;
  char *block_ = nullptr;  // PIECE_BLOCK bytes
  size_t used_ = 0;
  uint64_t written_ = 0;   // bytes written to the file or the scratch file
  int scratch_ = -1;
  bool failed_ = false;
};
