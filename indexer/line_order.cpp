// The run sorter: most-significant-byte distribution over the line keys.
#include "indexer/line_order.h"

#include <algorithm>
#include <bit>

namespace {

using line_order_detail::BITS_PER_BYTE;

constexpr int BYTE_VALUES = 256;
// Groups smaller than this are finished by insertion: the lines of one word
// arrive in ascending order, so such groups are nearly sorted already.
constexpr int INSERTION_GROUP = 64;
// Deepest byte a distribution looks at; lines that agree further are
// finished by comparison (no word line is that long).
constexpr size_t DISTRIBUTION_DEPTH = 32;

// Byte DEPTH of the key's line. REQUIRES: the line has at least DEPTH
// bytes, and a zero byte follows it (the sorter's lines are so made).
inline unsigned byte_at(const line_key &k, size_t depth) {
  if (depth < LINE_KEY_WORD_BYTES)
    return (k.head >> (BITS_PER_BYTE * (LINE_KEY_WORD_BYTES - 1 - depth))) & 0xFF;
  if (depth < LINE_KEY_BYTES) return (k.next >> (BITS_PER_BYTE * (LINE_KEY_BYTES - 1 - depth))) & 0xFF;
  return static_cast<unsigned char>(k.line.data()[depth]);
}

// The length of the text at the start of SLOT (SLOT_SIZE bytes, zero bytes
// after the text): its first zero byte found a word at a time.
size_t slot_text_length(const char *slot, size_t slot_size) {
  constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  if constexpr (std::endian::native == std::endian::little) {
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= slot_size; at += sizeof(uint64_t)) {
      uint64_t word;
      std::memcpy(&word, slot + at, sizeof word);
      uint64_t zeros = (word - ones) & ~word & highs;  // the high bit of each zero byte
      if (zeros != 0) return at + static_cast<size_t>(__builtin_ctzll(zeros)) / 8;
    }
    return at + strnlen(slot + at, slot_size - at);
  } else {
    return strnlen(slot, slot_size);
  }
}

void insertion_sort(line_key *keys, int count) {
  for (int i = 1; i < count; ++i) {
    line_key key = keys[i];
    int at = i;
    while (at > 0 && line_key_less(key, keys[at - 1])) {
      keys[at] = keys[at - 1];
      --at;
    }
    keys[at] = key;
  }
}

// The blank between a word line's word and its posting.
constexpr unsigned WORD_END_BYTE = ' ';

// Whether the COUNT KEYS stand in order already.
bool in_order(const line_key *keys, int count) {
  for (int i = 1; i < count; ++i) {
    if (line_key_less(keys[i], keys[i - 1])) return false;
  }
  return true;
}

// The first byte value at which the COUNT KEYS differ from DEPTH on: DEPTH
// moves past the bytes they all share. False when nothing is left to do:
// they are all the same line (all ended at DEPTH), or they all are one word
// (a blank at DEPTH) whose lines stand in order already, as the lines of one
// word come from the scanner.
bool find_dividing_byte(const line_key *keys, int count, size_t &depth, int sizes[]) {
  for (;;) {
    std::fill(sizes, sizes + BYTE_VALUES, 0);
    for (int i = 0; i < count; ++i) ++sizes[byte_at(keys[i], depth)];
    unsigned first = byte_at(keys[0], depth);
    if (sizes[first] != count) return true;
    if (first == 0) return false;
    if (first == WORD_END_BYTE && in_order(keys, count)) return false;
    if (++depth >= DISTRIBUTION_DEPTH) return true;
  }
}

// Sorts the COUNT KEYS whose lines agree in their first DEPTH bytes (none
// of them zero), by distributing them on byte DEPTH and going on within
// each group; SCRATCH has room for COUNT keys. Lines that end at DEPTH are
// equal and stay together in front.
void distribute(line_key *keys, line_key *scratch, int count, size_t depth) {
  if (count < INSERTION_GROUP) {
    insertion_sort(keys, count);
    return;
  }
  int sizes[BYTE_VALUES];
  if (depth < DISTRIBUTION_DEPTH && !find_dividing_byte(keys, count, depth, sizes)) return;
  if (depth >= DISTRIBUTION_DEPTH) {
    std::sort(keys, keys + count, line_key_less);
    return;
  }
  int starts[BYTE_VALUES + 1];
  int at = 0;
  for (int b = 0; b < BYTE_VALUES; ++b) {
    starts[b] = at;
    at += sizes[b];
  }
  starts[BYTE_VALUES] = count;
  int fill[BYTE_VALUES];
  std::copy(starts, starts + BYTE_VALUES, fill);
  for (int i = 0; i < count; ++i) scratch[fill[byte_at(keys[i], depth)]++] = keys[i];
  std::copy(scratch, scratch + count, keys);
  for (int b = 1; b < BYTE_VALUES; ++b) {
    int size = starts[b + 1] - starts[b];
    if (size <= 1) continue;
    // the lines of one word, a blank at DEPTH: most often in order already
    if (b == WORD_END_BYTE && in_order(keys + starts[b], size)) continue;
    distribute(keys + starts[b], scratch, size, depth + 1);
  }
}

}  // namespace

void line_sorter::release() {
  std::vector<line_key>().swap(keys_);
  std::vector<line_key>().swap(spare_);
}

void line_sorter::sort_keys(char **lines, size_t count) {
  distribute(keys_.data(), spare_.data(), static_cast<int>(count), 0);
  for (size_t i = 0; i < count; ++i) lines[i] = const_cast<char *>(keys_[i].line.data());
}

void line_sorter::sort(char **lines, size_t count) {
  hold_room();
  for (size_t i = 0; i < count; ++i) keys_[i] = line_key_of(lines[i]);
  sort_keys(lines, count);
}

void line_sorter::sort_slots(char **lines, size_t count, size_t slot_size) {
  hold_room();
  for (size_t i = 0; i < count; ++i)
    keys_[i] = line_key_of_padded({lines[i], slot_text_length(lines[i], slot_size)});
  sort_keys(lines, count);
}
