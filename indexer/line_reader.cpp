/*
 * Both readers hand out lines as views into a buffer they own and reuse. line_reader leaves
 * finding and growing to getline. block_line_reader needs start first; its inline read then serves
 * lines already buffered and otherwise calls read_on, which repeats refill until an LF or the end
 * of input turns up.
 */
#include "indexer/line_reader.h"

#include "indexer/journal.h"
#include "indexer/reports.h"

#include <sys/types.h>

#include <cstdlib>
#include <cstring>

line_reader::~line_reader() { std::free(buffer_); }

bool line_reader::read(FILE *stream) {
  ssize_t got = getline(&buffer_, &capacity_, stream);
  if (got < 0) {
    length_ = 0;
    if (buffer_ != nullptr) buffer_[0] = '\0';
    return false;
  }
  length_ = static_cast<size_t>(got);
  return true;
}

namespace {

[[noreturn]] void no_memory() { fail_console(reports::LINE_BUFFER_MEMORY); }

}  // namespace

block_line_reader::~block_line_reader() { std::free(buffer_); }

void block_line_reader::start(FILE *stream) {
  stream_ = stream;
  begin_ = end_ = 0;
  // A null stream counts as ended input, so the first read returns false.
  at_end_ = stream == nullptr;
  if (buffer_ == nullptr) {
    buffer_ = static_cast<char *>(std::malloc(LINE_BLOCK_SIZE + LINE_READ_SLACK));
    if (buffer_ == nullptr) {
      no_memory();
    }
    capacity_ = LINE_BLOCK_SIZE;
    std::memset(buffer_ + capacity_, 0, LINE_READ_SLACK);
  }
}

bool block_line_reader::refill() {
  if (at_end_) return false;
  size_t left = end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_, buffer_ + begin_, left);
    begin_ = 0;
    end_ = left;
  }
  // True after the move only when one unfinished line fills the buffer; 65536 bytes then become
  // 131072. Without growth fread would be asked for 0 bytes and its 0 taken for the end.
  if (end_ == capacity_) {
    size_t capacity = 2 * capacity_;
    char *buffer = static_cast<char *>(std::realloc(buffer_, capacity + LINE_READ_SLACK));
    if (buffer == nullptr) {
      no_memory();
    }
    buffer_ = buffer;
    capacity_ = capacity;
    std::memset(buffer_ + capacity_, 0, LINE_READ_SLACK);
  }
  size_t got = std::fread(buffer_ + end_, 1, capacity_ - end_, stream_);
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool block_line_reader::read_on(std::string_view &line) {
  if (buffer_ == nullptr) return false;
  size_t searched = begin_;  // bytes before this hold no LF
  for (;;) {
    const void *lf = std::memchr(buffer_ + searched, '\n', end_ - searched);
    if (lf != nullptr) {
      size_t stop = static_cast<size_t>(static_cast<const char *>(lf) - buffer_) + 1;
      line = std::string_view(buffer_ + begin_, stop - begin_);
      begin_ = stop;
      return true;
    }
    // Kept as a distance because refill may move or reallocate the bytes: with begin_ 100 and end_
    // 150, the search resumes at byte 50.
    size_t seen = end_ - begin_;
    if (!refill()) break;
    searched = begin_ + seen;
  }
  if (begin_ == end_) return false;
  // the last line, without LF
  line = std::string_view(buffer_ + begin_, end_ - begin_);
  begin_ = end_;
  return true;
}
