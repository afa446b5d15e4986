// Whole-line reading for the builder's own text files: the source list, the
// run lists and the run files. A line is read up to and including its LF, at
// any length; a last line without LF is a line too.
//
// State: each reader owns one growing buffer, reused from line to line, so
// that reading allocates only while lines grow longer than any before.
// Writes no files.
#pragma once

#include <cstdio>
#include <string_view>

class line_reader {
 public:
  line_reader() = default;
  ~line_reader();
  line_reader(const line_reader &) = delete;
  line_reader &operator=(const line_reader &) = delete;

  // Reads the next line of STREAM, LF included when there is one. Returns
  // false at end of input (or on a read error) with nothing read. The line
  // stays valid until the next read; it is followed by a zero byte, so
  // c_str() may be handed to C string functions (a line holding zero bytes
  // then looks shorter there).
  bool read(FILE *stream);

  std::string_view line() const { return {buffer_, length_}; }
  const char *c_str() const { return buffer_ != nullptr ? buffer_ : ""; }

 private:
  char *buffer_ = nullptr;  // getline's buffer, capacity_ bytes
  size_t capacity_ = 0;
  size_t length_ = 0;       // bytes of the last line read, LF included
};
