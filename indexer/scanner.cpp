// Block reader and word scanner. The scanner looks at every byte once, apart
// from the bytes a failed marker check gives back.
//
// A regular file read from its start is taken READ_AHEAD_BLOCKS blocks at a
// time into a read-ahead buffer, and each block is copied from there into
// the shared read buffer when the reader comes to it: the blocks, their
// offsets and the push-back limits are those of block-by-block reading, with
// one read of the system per READ_AHEAD_SIZE bytes. Any other stream (a
// pipe, a stream in memory, one not at its start) is read block by block.
#include "indexer/scanner.h"

#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/noise.h"
#include "format/word_cut.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr int READ_AHEAD_BLOCKS = 32;
constexpr int READ_AHEAD_SIZE = READ_AHEAD_BLOCKS * READ_BLOCK_SIZE;

enum class reader_mode {
  unknown,     // no block read yet from this file
  read_ahead,  // a regular file, taken READ_AHEAD_SIZE bytes at a time
  by_blocks,   // anything else, taken READ_BLOCK_SIZE bytes at a time
};

// Reader state, kept across calls; scanner_start_file empties the block.
struct reader_state {
  int32_t block_start;   // offset of the block's first byte in the text file
  int block_count;       // bytes in the block, 0..READ_BLOCK_SIZE
  int next_index;        // index of the next byte to hand out, 0..block_count
  int32_t position;      // offset of the byte returned last
  reader_mode mode;
  int32_t ahead_start;   // read_ahead: offset of the first byte held in read_ahead_bytes
  int ahead_count;       // bytes held, 0..READ_AHEAD_SIZE
  bool ahead_last;       // the text ends after the bytes held
};

// Each thread that scans has a reader of its own.
thread_local reader_state reader = {0, 0, 0, 0, reader_mode::unknown, 0, 0, false};

// Whether next_word reads the text as UTF-8 (scanner_read_utf8).
bool utf8_reading = true;

// The UTF-8 reading of the text: each block of the reader as the word
// machine is to see it, with the offset of each byte's character in AT. A
// block of ASCII only is shown as it is (its offsets counted out); any
// other is read into BYTES. A character cut by the block's end is read
// with the next block, to which it belongs (its bytes wait in CARRY).
constexpr int READING_ROOM = 2 * (READ_BLOCK_SIZE + 4);
struct reading_state {
  const unsigned char *shown;  // the block's bytes as read: BYTES or the reader's block
  int count;                   // bytes in the block as read
  int index;                   // the next to hand out
  int32_t position;            // offset of the character of the byte handed out last
  bool used;                   // next_word has read this text so
  int carry_count;
  int32_t carry_start;
  unsigned char carry[4];
  unsigned char bytes[READING_ROOM];
  int32_t at[READING_ROOM];
  unsigned char joined[READ_BLOCK_SIZE + 4];  // the carry and the next block
};
thread_local reading_state reading;

void reading_reset() {
  reading.shown = reading.bytes;
  reading.count = reading.index = 0;
  reading.position = 0;
  reading.used = false;
  reading.carry_count = 0;
  reading.carry_start = 0;
}

// The bytes of the text from reader.ahead_start on (read_ahead mode).
thread_local unsigned char read_ahead_bytes[READ_AHEAD_SIZE];

// The block of this thread: g_build.read_buffer unless scanner_use_block
// gave another.
thread_local unsigned char *own_block = nullptr;

inline unsigned char *block_bytes() {
  return own_block != nullptr ? own_block : g_build.read_buffer;
}

// Bytes read count on the progress line; a worker's are counted when its
// file is issued.
inline void count_read(int bytes) {
  if (own_block == nullptr) progress_read(bytes);
}

void choose_mode(FILE *stream) {
  struct stat info;
  int fd = fileno(stream);
  // offsets of the read-ahead are 32-bit: a larger file is read by blocks
  bool regular = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                 info.st_size < INT32_MAX - READ_AHEAD_SIZE;
  bool at_start = regular && std::ftell(stream) == 0;
  reader.mode = at_start ? reader_mode::read_ahead : reader_mode::by_blocks;
  // the read-ahead takes whole blocks itself: the stream needs no buffer
  if (reader.mode == reader_mode::read_ahead) std::setvbuf(stream, nullptr, _IONBF, 0);
  reader.ahead_start = 0;
  reader.ahead_count = 0;
  reader.ahead_last = false;
}

// The next block into g_build.read_buffer, starting at the next index;
// false when the text has no more bytes (the block is then empty).
bool next_block(FILE *stream) {
  if (reader.mode == reader_mode::unknown) choose_mode(stream);
  reader.next_index = 0;
  if (reader.mode == reader_mode::by_blocks) {
    reader.block_start = static_cast<int32_t>(std::ftell(stream));
    reader.block_count =
        static_cast<int>(std::fread(block_bytes(), 1, READ_BLOCK_SIZE, stream));
    count_read(reader.block_count);
    return reader.block_count > 0;
  }
  int32_t start = reader.block_start + reader.block_count;
  int32_t ahead_end = reader.ahead_start + reader.ahead_count;
  if (start >= ahead_end && !reader.ahead_last) {
    reader.ahead_start = start;
    reader.ahead_count = static_cast<int>(std::fread(read_ahead_bytes, 1, READ_AHEAD_SIZE, stream));
    reader.ahead_last = reader.ahead_count < READ_AHEAD_SIZE;
    count_read(reader.ahead_count);
    ahead_end = start + reader.ahead_count;
  }
  int left = static_cast<int>(ahead_end - start);
  reader.block_start = start;
  reader.block_count = left < READ_BLOCK_SIZE ? (left > 0 ? left : 0) : READ_BLOCK_SIZE;
  if (reader.block_count == 0) return false;
  std::memcpy(block_bytes(), read_ahead_bytes + (start - reader.ahead_start),
              static_cast<size_t>(reader.block_count));
  return true;
}

// The next block of the UTF-8 reading (it may hold no byte, when its bytes
// were all combining marks or wait for the next); false at the end of the
// text.
bool next_reading_block(FILE *stream) {
  reading.index = 0;
  reading.count = 0;
  reader.next_index = reader.block_count;  // the reading takes whole blocks
  if (!next_block(stream)) {
    if (reading.carry_count == 0) return false;
    // the text ends inside a sequence: its bytes are read as themselves
    int used = 0;
    reading.count = word_cut_utf8_read(reading.carry, reading.carry_count, reading.carry_start,
                                       false, reading.bytes, reading.at, &used);
    reading.carry_count = 0;
    reading.shown = reading.bytes;
    return true;
  }
  const unsigned char *in = block_bytes();
  int length = reader.block_count;
  int32_t from = reader.block_start;
  reader.next_index = reader.block_count;
  if (reading.carry_count == 0 && word_cut_all_ascii(in, length)) {
    reading.shown = in;
    for (int i = 0; i < length; ++i) reading.at[i] = from + i;
    reading.count = length;
    return true;
  }
  if (reading.carry_count > 0) {
    std::memcpy(reading.joined, reading.carry, static_cast<size_t>(reading.carry_count));
    std::memcpy(reading.joined + reading.carry_count, in, static_cast<size_t>(length));
    in = reading.joined;
    length += reading.carry_count;
    from = reading.carry_start;
  }
  int used = 0;
  reading.count = word_cut_utf8_read(in, length, from, true, reading.bytes, reading.at, &used);
  reading.carry_count = length - used;
  std::memcpy(reading.carry, in + used, static_cast<size_t>(reading.carry_count));
  reading.carry_start = from + used;
  reading.shown = reading.bytes;
  return true;
}

// The next byte of the UTF-8 reading, or TEXT_END.
int read_reading_byte(FILE *stream) {
  while (reading.index >= reading.count) {
    if (!next_reading_block(stream)) return TEXT_END;
  }
  reading.position = reading.at[reading.index];
  return reading.shown[reading.index++];
}

// The reader's block as the scanner walks it: a copy of the reader record
// in locals (so that the hot loops keep it in registers), written back
// before anything else may look at the reader.
struct block_cursor {
  FILE *stream;                // the text being read
  const unsigned char *bytes;  // g_build.read_buffer
  int index;                   // reader.next_index
  int count;                   // reader.block_count
  int32_t start;               // reader.block_start
  int32_t position;            // reader.position

  void load() {
    bytes = block_bytes();
    index = reader.next_index;
    count = reader.block_count;
    start = reader.block_start;
    position = reader.position;
  }
  void store() const {
    reader.next_index = index;
    reader.block_count = count;
    reader.block_start = start;
    reader.position = position;
  }
  // read_text_byte
  int take();
  // unread_text_byte
  void give_back() {
    if (index > 0) --index;
  }
};

// The same over the UTF-8 reading's block; a give back stays within it.
struct reading_cursor {
  FILE *stream;
  const unsigned char *bytes;  // reading.shown
  const int32_t *at;           // reading.at
  int index;                   // reading.index
  int count;                   // reading.count
  int32_t position;            // reading.position

  void load() {
    bytes = reading.shown;
    at = reading.at;
    index = reading.index;
    count = reading.count;
    position = reading.position;
  }
  void store() const {
    reading.index = index;
    reading.position = position;
  }
  int take();
  void give_back() {
    if (index > 0) --index;
  }
};

}  // namespace

void scanner_use_block(unsigned char *block) { own_block = block; }

void scanner_read_utf8(bool utf8) { utf8_reading = utf8; }

bool scanner_reads_utf8() { return utf8_reading; }

void scanner_start_file() {
  reader = {0, 0, 0, 0, reader_mode::unknown, 0, 0, false};
  reading_reset();
}

int32_t scanner_position() { return reading.used ? reading.position : reader.position; }

long scanner_stream_position(FILE *stream) {
  if (reader.mode == reader_mode::read_ahead) return reader.block_start + reader.block_count;
  return std::ftell(stream);
}

int scanner_text_at(int32_t position, unsigned char *out, int count) {
  if (reader.mode != reader_mode::read_ahead || position < reader.ahead_start) return -1;
  int32_t ahead_end = reader.ahead_start + reader.ahead_count;
  int available = position < ahead_end ? static_cast<int>(ahead_end - position) : 0;
  if (available < count && !reader.ahead_last) return -1;
  int copied = available < count ? available : count;
  if (copied > 0)
    std::memcpy(out, read_ahead_bytes + (position - reader.ahead_start),
                static_cast<size_t>(copied));
  return copied;
}

int read_text_byte(FILE *stream) {
  if (reader.next_index >= reader.block_count && !next_block(stream)) return TEXT_END;
  reader.position = reader.block_start + reader.next_index;
  return block_bytes()[reader.next_index++];
}

void unread_text_byte() {
  if (reader.next_index > 0) --reader.next_index;
}

inline int block_cursor::take() {
  if (index < count) {
    position = start + index;
    return bytes[index++];
  }
  store();
  int b = read_text_byte(stream);
  load();
  return b;
}

inline int reading_cursor::take() {
  if (index < count) {
    position = at[index];
    return bytes[index++];
  }
  store();
  int b = read_reading_byte(stream);
  load();
  return b;
}

namespace {

template <class Cursor>
bool cut_next_word(FILE *stream, char *word, int32_t *position, int *length) {
  const unsigned char *marker = reinterpret_cast<const unsigned char *>(g_build.marker);
  const int marker_length = static_cast<int>(strnlen(g_build.marker, WORD_MAX));
  Cursor cur;
  cur.stream = stream;
  cur.load();
  bool found = word_cut_next(cur, marker, marker_length, word, position, length,
                             [](const char *candidate, int candidate_length) {
                               return is_rejected_word_sized(candidate, candidate_length) == 0;
                             });
  cur.store();
  return found;
}

}  // namespace

int16_t next_word(FILE *stream, char *word, int32_t *position) {
  int length = 0;
  return next_word_sized(stream, word, position, &length);
}

int16_t next_word_sized(FILE *stream, char *word, int32_t *position, int *length) {
  if (!utf8_reading) return cut_next_word<block_cursor>(stream, word, position, length) ? 1 : 0;
  reading.used = true;
  return cut_next_word<reading_cursor>(stream, word, position, length) ? 1 : 0;
}
