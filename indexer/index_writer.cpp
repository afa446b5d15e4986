// The alphabetic and binary index files. Entries and postings are formed by
// hand into two blocks of the writer's own, each handed to its stream when
// full and at the close; a refused write ends the build as before.
#include "indexer/index_writer.h"

#include "format/alp_line.h"
#include "format/index_format.h"
#include "format/text_bytes.h"
#include "indexer/index_files.h"
#include "indexer/journal.h"
#include "indexer/line_order.h"
#include "indexer/reports.h"
#include "indexer/text_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned char LINE_FIRST_MIN = 32;   // a line beginning outside 32..126 is refused
constexpr unsigned char LINE_FIRST_MAX = 126;
constexpr int HEX_BASE = 16;
constexpr size_t INDEX_BLOCK = 64 * 1024;  // bytes gathered per file before a write

// Bytes gathered for one index file.
struct index_block {
  char bytes[INDEX_BLOCK];
  size_t used;
};

// The writer of the run's one index.
struct index_writer_state {
  FILE *alpha;            // "%s.ALP", open between modes 30 and 31
  FILE *binary;           // "%s.BIN", likewise
  std::string word;       // word of the entry open in the alphabetic index
  bool first_line;        // no line written yet
  int32_t next_offset;    // bytes written to the binary index so far
  int32_t posting_count;  // postings of the open entry
  index_block *alpha_out;   // what is not yet handed to alpha; allocated by mode 30
  index_block *binary_out;  // likewise for binary
};

index_writer_state writer = {nullptr, nullptr, {}, true, 0, 0, nullptr, nullptr};


// Hands BLOCK to STREAM; false when the stream refused part of it.
bool hand_over(index_block *block, FILE *stream) {
  size_t used = block->used;
  block->used = 0;
  return used == 0 || std::fwrite(block->bytes, 1, used, stream) == used;
}

// Ends the build with MESSAGE. What the other file has gathered goes to its
// stream first, which the exit flushes, as it flushes every stream.
[[noreturn]] void die_writing(const char *message) {
  if (writer.alpha != nullptr && writer.alpha_out != nullptr)
    hand_over(writer.alpha_out, writer.alpha);
  if (writer.binary != nullptr && writer.binary_out != nullptr)
    hand_over(writer.binary_out, writer.binary);
  fail_console(message);
}

// Room for LENGTH more bytes in the alphabetic index's block.
char *alpha_room(size_t length) {
  index_block *block = writer.alpha_out;
  if (length > INDEX_BLOCK - block->used && !hand_over(block, writer.alpha))
    die_writing(reports::ALPHA_WRITE);
  return block->bytes + block->used;
}

void alpha_add(const char *text, size_t length) {
  if (length > INDEX_BLOCK) {  // a word longer than any block: straight to the stream
    if (!hand_over(writer.alpha_out, writer.alpha) ||
        std::fwrite(text, 1, length, writer.alpha) != length)
      die_writing(reports::ALPHA_WRITE);
    return;
  }
  std::memcpy(alpha_room(length), text, length);
  writer.alpha_out->used += length;
}

constexpr int BYTE_VALUES = 256;
constexpr unsigned char NOT_HEX = 0xFF;

// Per byte: bit 0 for white space (blank, TAB to CR), bit 1 for the zero
// byte; the two end a word.
struct byte_tables {
  unsigned char ends_word[BYTE_VALUES];
  unsigned char hex[BYTE_VALUES];  // value of a hexadecimal digit, else NOT_HEX
};

constexpr byte_tables make_tables() {
  byte_tables t{};
  for (int b = 0; b < BYTE_VALUES; ++b) {
    t.ends_word[b] = (b == ' ' || (b >= '\t' && b <= '\r')) ? 1 : 0;
    t.hex[b] = NOT_HEX;
  }
  t.ends_word[0] = 2;
  for (int d = 0; d < 10; ++d) t.hex['0' + d] = static_cast<unsigned char>(d);
  for (int d = 0; d < 6; ++d) {
    t.hex['a' + d] = static_cast<unsigned char>(10 + d);
    t.hex['A' + d] = static_cast<unsigned char>(10 + d);
  }
  return t;
}

constexpr byte_tables tables = make_tables();

inline bool is_white(char c) { return tables.ends_word[static_cast<unsigned char>(c)] == 1; }
inline bool ends_word(char c) { return tables.ends_word[static_cast<unsigned char>(c)] != 0; }
inline unsigned hex_value(char c) { return tables.hex[static_cast<unsigned char>(c)]; }

void open_index(const char *alp, const char *bin) {
  if (alp == nullptr || bin == nullptr || !is_ascii_alnum(alp[0]) || !is_ascii_alnum(bin[0]))
    fail_console(reports::BAD_INDEX_NAME);
  FILE *alpha = open_index_file(alp, "wb", "alpha_index", alp);
  FILE *binary = open_index_file(bin, "wb", "binary_index", bin);
  if (alpha == nullptr) {
    fail_console(reports::ALPHA_OPEN, alp);
  }
  if (binary == nullptr) {
    fail_console(reports::BINARY_OPEN, bin);
  }
  if (writer.alpha_out == nullptr)
    writer.alpha_out = static_cast<index_block *>(std::malloc(sizeof(index_block)));
  if (writer.binary_out == nullptr)
    writer.binary_out = static_cast<index_block *>(std::malloc(sizeof(index_block)));
  if (writer.alpha_out == nullptr || writer.binary_out == nullptr)
    fail_console(reports::INDEX_MEMORY);
  writer.alpha_out->used = 0;
  writer.binary_out->used = 0;
  // the writer hands both files whole blocks of its own
  std::setvbuf(alpha, nullptr, _IONBF, 0);
  std::setvbuf(binary, nullptr, _IONBF, 0);
  writer.alpha = alpha;
  writer.binary = binary;
}

void start_entry(const char *word, size_t length) {
  writer.word.assign(word, length);
  alpha_add(word, length);
  char after[INDEX_ALP_AFTER_WORD_ROOM];
  alpha_add(after, index_alp_put_after_word(length, writer.next_offset, after));
  writer.posting_count = 0;
}

void end_entry() {
  char count[INDEX_ALP_NUMBER_ROOM];
  alpha_add(count, index_alp_put_count(writer.posting_count, count));
}

// The posting of DIGITS (the text after the word, white space first), read
// as strtoul reads it in base 16 and taken to 32 bits. False when it holds
// no hexadecimal number.
bool read_posting(std::string_view digits, uint32_t *posting) {
  // The form every word line has: one blank and eight digits, then no digit.
  constexpr size_t count = WORD_LINE_POSTING_DIGITS;
  if (digits.size() > count && digits[0] == ' ' &&
      (digits.size() == count + 1 || hex_value(digits[count + 1]) == NOT_HEX)) {
    uint32_t value = 0;
    unsigned seen = 0;  // all bits of NOT_HEX once a byte is no digit
    for (size_t i = 1; i <= count; ++i) {
      unsigned v = hex_value(digits[i]);
      seen |= v;
      value = (value << 4) | (v & 0xF);
    }
    if (seen != NOT_HEX) {
      *posting = value;
      return true;
    }
  }
  std::string text(digits);  // up to its first zero byte, as strtoul reads it
  char *end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, HEX_BASE);
  if (end == text.c_str()) return false;
  *posting = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool index_line_fields(std::string_view line, std::string_view &word, uint32_t &posting) {
  if (line.empty()) return false;
  unsigned char first = static_cast<unsigned char>(line[0]);
  if (first < LINE_FIRST_MIN || first > LINE_FIRST_MAX) return false;

  // the word ends at white space or a zero byte (where the line as a C text
  // ends: nothing after it is read, see read_posting)
  size_t start = 0;
  while (start < line.size() && is_white(line[start])) ++start;
  size_t stop = start;
  while (stop < line.size() && !ends_word(line[stop])) ++stop;
  word = line.substr(start, stop - start);
  return read_posting(line.substr(stop), &posting);  // no posting: not a word line
}

namespace {

// POSTING into the binary index's block, counted for the open entry.
void put_posting(uint32_t posting) {
  index_block *block = writer.binary_out;
  if (INDEX_POSTING_BYTES > INDEX_BLOCK - block->used && !hand_over(block, writer.binary))
    die_writing(reports::BINARY_WRITE);
  unsigned char *bytes = reinterpret_cast<unsigned char *>(block->bytes + block->used);
  index_put_posting(posting, bytes);
  block->used += INDEX_POSTING_BYTES;
  ++writer.posting_count;
  writer.next_offset += INDEX_POSTING_BYTES;
}

// Whether LINE is one of the open entry's: its word's bytes and then a
// blank, as index_line_fields would read it (the word holds no byte that
// ends a word or is white space, so it is read from the line's start up to
// that blank), and a first byte the writer takes.
bool of_open_entry(std::string_view line) {
  size_t length = writer.word.size();
  if (writer.first_line || line.size() <= length || line[length] != ' ') return false;
  unsigned char first = static_cast<unsigned char>(line[0]);
  return first >= LINE_FIRST_MIN && first <= LINE_FIRST_MAX &&
         std::memcmp(line.data(), writer.word.data(), length) == 0;
}

int16_t write_line(std::string_view line) {
  if (writer.alpha == nullptr) return -1;
  uint32_t posting = 0;
  // most lines are of the entry open already: their word need not be cut
  if (of_open_entry(line)) {
    if (!read_posting(line.substr(writer.word.size()), &posting)) return -1;
    put_posting(posting);
    return 1;
  }
  std::string_view word_field;
  if (!index_line_fields(line, word_field, posting)) return -1;
  const char *word = word_field.data();
  size_t length = word_field.size();

  if (writer.first_line) {
    start_entry(word, length);
    writer.first_line = false;
  } else if (writer.word.size() != length || std::memcmp(writer.word.data(), word, length) != 0) {
    end_entry();
    start_entry(word, length);
  }
  put_posting(posting);
  return 1;
}

void close_index() {
  if (writer.alpha == nullptr) return;
  end_entry();
  // The streams are buffered: a write refused by the system shows here.
  bool alpha_failed = !hand_over(writer.alpha_out, writer.alpha);
  bool binary_failed = !hand_over(writer.binary_out, writer.binary);
  alpha_failed = std::fflush(writer.alpha) != 0 || std::ferror(writer.alpha) || alpha_failed;
  binary_failed = std::fflush(writer.binary) != 0 || std::ferror(writer.binary) || binary_failed;
  indx_fclose(writer.alpha, "alpha_index");
  indx_fclose(writer.binary, "binary_index");
  writer.alpha = writer.binary = nullptr;
  if (alpha_failed) fail_console(reports::ALPHA_WRITE);
  if (binary_failed) fail_console(reports::BINARY_WRITE);
}

}  // namespace

int16_t output_to_index(const char *line, const char *alp, const char *bin, int16_t mode) {
  switch (mode) {
    case INDEX_OPEN:
      open_index(alp, bin);
      return 1;
    case INDEX_LINE:
      return line == nullptr ? -1 : write_line(line);
    case INDEX_CLOSE:
      close_index();
      return 1;
    default:
      std::fputs(reports::INDEX_MODE, stdout);
      return 0;
  }
}

int16_t index_write_line(std::string_view line) { return write_line(line); }

void index_writer_reset() {
  std::free(writer.alpha_out);
  std::free(writer.binary_out);
  writer = {nullptr, nullptr, {}, true, 0, 0, nullptr, nullptr};
}
