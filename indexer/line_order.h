// The one order of the builder's word lines, its sort key and the run
// sorter. The splitter sorts every run with it, the merge keeps the heads of
// a group in it, and the index is written in it.
//
// Order: unsigned byte-wise comparison, the first difference decides; a
// line that is a prefix of another sorts first.
//
// Key: a line's first LINE_KEY_BYTES bytes as two big-endian numbers (zero
// bytes after a shorter line) and the line itself. Keys whose numbers differ
// order their lines as the byte-wise comparison does, so lines are looked at
// only where they agree in all of those bytes.
//
// Floor: includes nothing of the builder; any module may use it. State:
// none of its own; a line_sorter owns the scratch room of its sorts, so each
// thread of work may have one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// A word line: its word, a blank and its posting in this many lower-case
// hexadecimal digits ("%s %08lx"), the document half first.
constexpr int WORD_LINE_POSTING_DIGITS = 8;

// Bytes of one number of the key, and of the whole key.
constexpr size_t LINE_KEY_WORD_BYTES = sizeof(uint64_t);
constexpr size_t LINE_KEY_BYTES = 2 * LINE_KEY_WORD_BYTES;

struct line_key {
  uint64_t head;          // bytes 0..7, big-endian
  uint64_t next;          // bytes 8..15
  std::string_view line;  // the whole line
};

namespace line_order_detail {

constexpr int BITS_PER_BYTE = 8;

// Eight bytes as a big-endian number (one load and, on a little-endian
// machine, a byte swap).
inline uint64_t big_endian_word(const char *bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}

// The first LENGTH (below LINE_KEY_WORD_BYTES) bytes of WORD, the rest zero.
inline uint64_t keep_bytes(uint64_t word, size_t length) {
  return length == 0 ? 0
                     : word & (~uint64_t{0} << (BITS_PER_BYTE * (LINE_KEY_WORD_BYTES - length)));
}

}  // namespace line_order_detail

// The key of LINE, whatever follows it in memory.
inline line_key line_key_of(std::string_view line) {
  using line_order_detail::big_endian_word;
  const char *from = line.data();
  char bytes[LINE_KEY_BYTES] = {};
  if (line.size() < LINE_KEY_BYTES) {
    if (!line.empty()) std::memcpy(bytes, line.data(), line.size());
    from = bytes;
  }
  return {big_endian_word(from), big_endian_word(from + LINE_KEY_WORD_BYTES), line};
}

// The key of LINE when at least LINE_KEY_BYTES readable bytes follow its
// start (of any value past its end): loaded whole and cut to the line.
inline line_key line_key_of_slack(std::string_view line) {
  using namespace line_order_detail;
  size_t length = line.size();
  if (length == 0) return {0, 0, line};
  uint64_t first = big_endian_word(line.data());
  uint64_t second = big_endian_word(line.data() + LINE_KEY_WORD_BYTES);
  if (length < LINE_KEY_WORD_BYTES) return {keep_bytes(first, length), 0, line};
  if (length < LINE_KEY_BYTES) return {first, keep_bytes(second, length - LINE_KEY_WORD_BYTES), line};
  return {first, second, line};
}

// Whether A's line sorts before B's; TIE when they are the same bytes.
inline bool line_key_before(const line_key &a, const line_key &b, bool tie) {
  if (a.head != b.head) return a.head < b.head;
  if (a.next != b.next) return a.next < b.next;
  size_t common = a.line.size() < b.line.size() ? a.line.size() : b.line.size();
  if (common > LINE_KEY_BYTES) {
    int order = std::memcmp(a.line.data() + LINE_KEY_BYTES, b.line.data() + LINE_KEY_BYTES,
                            common - LINE_KEY_BYTES);
    if (order != 0) return order < 0;
  }
  if (a.line.size() != b.line.size()) return a.line.size() < b.line.size();
  return tie;
}

// The key of LINE when zero bytes follow it up to at least LINE_KEY_BYTES
// bytes from its start (a line in a zero-filled slot): loaded whole.
inline line_key line_key_of_padded(std::string_view line) {
  using line_order_detail::big_endian_word;
  return {big_endian_word(line.data()), big_endian_word(line.data() + LINE_KEY_WORD_BYTES), line};
}

// The comparison of the order: A's line sorts before B's.
inline bool line_key_less(const line_key &a, const line_key &b) {
  return line_key_before(a, b, false);
}

// Sorts word lines in the order above: a distribution on one byte after
// another (the key's bytes first), small groups finished by insertion.
class line_sorter {
 public:
  // Room for sorts of up to CAPACITY lines (taken by the first sort).
  explicit line_sorter(size_t capacity) : capacity_(capacity) {}

  // Gives the room back; the next sort takes it again.
  void release();

  // Sorts the COUNT (at most the capacity) zero-terminated LINES, of any
  // length and without zero bytes inside (references move, the texts do
  // not).
  void sort(char **lines, size_t count);

  // The same for lines that each stand at the start of a slot of
  // SLOT_SIZE (LINE_KEY_BYTES or more) bytes, shorter than the slot, zero
  // bytes after the text to the slot's end.
  void sort_slots(char **lines, size_t count, size_t slot_size);

  // The keys of the lines of the last sort, in their sorted order (valid
  // until the next sort): each line's length is at hand there.
  const line_key *sorted_keys() const { return keys_.data(); }

 private:
  void sort_keys(char **lines, size_t count);
  // The room for CAPACITY_ keys, taken when it is not held.
  void hold_room() {
    if (keys_.size() < capacity_) {
      keys_.resize(capacity_);
      spare_.resize(capacity_);
    }
  }

  size_t capacity_;
  std::vector<line_key> keys_;
  std::vector<line_key> spare_;  // where a distribution puts its groups
};
