// Whole-line reading for the builder's own text files: the source list, the
// run lists and the run files. A line is read up to and including its LF, at
// any length; a last line without LF is a line too.
//
// Two readers: line_reader takes one line at a time from the stream's own
// buffering, so its caller may still move the stream between lines;
// block_line_reader owns the reading of a stream and takes it in large
// blocks into a buffer of its own, for files read straight through.
//
// State: each reader owns one buffer, reused from line to line, so that
// reading allocates only while lines grow longer than any before. Writes no
// files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bytes block_line_reader asks the system for at a time.
constexpr size_t LINE_BLOCK_SIZE = 64 * 1024;
// Readable bytes (of no meaning) that follow every line block_line_reader
// hands out, so that a caller may load a line's first bytes in whole words.
constexpr size_t LINE_READ_SLACK = 16;

class block_line_reader {
 public:
  block_line_reader() = default;
  ~block_line_reader();
  block_line_reader(const block_line_reader &) = delete;
  block_line_reader &operator=(const block_line_reader &) = delete;

  // Reads STREAM from its current position on; bytes buffered from an
  // earlier stream are forgotten. Until the next start nobody else may read
  // or move STREAM. A buffer that cannot be had ends the process (status 1)
  // with a console line.
  void start(FILE *stream);

  // The next line, LF included when there is one, into LINE (valid until the
  // next read or start; LINE_READ_SLACK readable bytes follow it). Returns
  // false at end of input or on a read error, and again on every later call.
  bool read(std::string_view &line) {
    if (buffer_ == nullptr) return read_on(line);
    // a short line (a word line is at most 32 bytes) is found here in a
    // few steps, a longer one by memchr
    size_t length = short_line_length(buffer_ + begin_, end_ - begin_);
    if (length == 0) {
      const void *lf = std::memchr(buffer_ + begin_, '\n', end_ - begin_);
      if (lf == nullptr) return read_on(line);
      length = static_cast<size_t>(static_cast<const char *>(lf) - (buffer_ + begin_)) + 1;
    }
    line = std::string_view(buffer_ + begin_, length);
    begin_ += length;
    return true;
  }

 private:
  // Bytes short_line_length looks at for a line end.
  static constexpr size_t SHORT_LINE = 32;

  // The length, LF included, of the line at FROM when its LF stands within
  // its first SHORT_LINE bytes and AVAILABLE holds them all; else 0.
  static size_t short_line_length(const char *from, size_t available) {
    if (available < SHORT_LINE) return 0;
#if defined(__SSE2__)
    // sixteen bytes at a compare, the places of the LFs as the bits of a mask
    const __m128i line_feed = _mm_set1_epi8('\n');
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), line_feed))) |
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16)), line_feed)))
                        << 16;
    static_assert(SHORT_LINE == 32, "two compares of sixteen bytes");
    return mask == 0 ? 0 : static_cast<size_t>(__builtin_ctz(mask)) + 1;
#else
    if constexpr (std::endian::native != std::endian::little) return 0;
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    constexpr uint64_t line_feeds = ones * '\n';
    for (size_t at = 0; at < SHORT_LINE; at += sizeof(uint64_t)) {
      uint64_t word;
      std::memcpy(&word, from + at, sizeof word);
      word ^= line_feeds;  // a zero byte where an LF stood
      // the high bit of each zero byte (and perhaps of bytes after the
      // first): the lowest one is the first LF
      uint64_t found = (word - ones) & ~word & highs;
      if (found != 0) return at + static_cast<size_t>(__builtin_ctzll(found)) / 8 + 1;
    }
    return 0;
#endif
  }

  // read, when the buffer holds no whole line.
  bool read_on(std::string_view &line);

  // Moves the unread bytes to the front (growing the buffer when they fill
  // it) and reads more after them. False when nothing more could be read.
  bool refill();

  FILE *stream_ = nullptr;
  char *buffer_ = nullptr;  // capacity_ + LINE_READ_SLACK bytes; begin_..end_ not yet handed out
  size_t capacity_ = 0;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool at_end_ = true;      // the stream has given its last byte
};
