#include "indexer/line_reader.h"

#include <sys/types.h>

#include <cstdlib>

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
