// The alphabetic and binary index files.
#include "indexer/index_writer.h"

#include "indexer/journal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned char LINE_FIRST_MIN = 32;   // a line beginning outside 32..126 is refused
constexpr unsigned char LINE_FIRST_MAX = 126;
constexpr int POSTING_BYTES = 4;
constexpr int HEX_BASE = 16;
constexpr int BITS_PER_BYTE = 8;

// The writer of the run's one index.
struct index_writer_state {
  FILE *alpha;            // "%s.ALP", open between modes 30 and 31
  FILE *binary;           // "%s.BIN", likewise
  std::string word;       // word of the entry open in the alphabetic index
  bool first_line;        // no line written yet
  int32_t next_offset;    // bytes written to the binary index so far
  int32_t posting_count;  // postings of the open entry
};

index_writer_state writer = {nullptr, nullptr, {}, true, 0, 0};

[[noreturn]] void die(const char *message) {
  std::fputs(message, stdout);
  indexer_fail();
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void open_index(const char *alp, const char *bin) {
  if (alp == nullptr || bin == nullptr || !is_ascii_alnum(alp[0]) || !is_ascii_alnum(bin[0]))
    die("\n BAD INDEX FILE NAME");
  FILE *alpha = fopenlog(alp, "wb", "alpha_index", alp);
  FILE *binary = fopenlog(bin, "wb", "binary_index", bin);
  if (alpha == nullptr) {
    std::printf("\nFILE ERROR 9 -- can't open alpha index file %s", alp);
    indexer_fail();
  }
  if (binary == nullptr) {
    std::printf("\nFILE ERROR 10 -- can't open binary index file %s", bin);
    indexer_fail();
  }
  writer.alpha = alpha;
  writer.binary = binary;
}

void start_entry(const char *word, size_t length) {
  writer.word.assign(word, length);
  std::fprintf(writer.alpha, "%-20s%-10ld", writer.word.c_str(),
               static_cast<long>(writer.next_offset));
  writer.posting_count = 0;
}

void end_entry() {
  if (std::fprintf(writer.alpha, "%-10ld\r\n", static_cast<long>(writer.posting_count)) < 0)
    die("\n ERROR printing to alpha_index_file");
}

int16_t write_line(const char *line) {
  if (line == nullptr || writer.alpha == nullptr) return -1;
  unsigned char first = static_cast<unsigned char>(line[0]);
  if (first < LINE_FIRST_MIN || first > LINE_FIRST_MAX) return -1;

  const char *word = line;
  while (is_white(*word)) ++word;
  size_t length = 0;
  while (word[length] != '\0' && !is_white(word[length])) ++length;
  const char *digits = word + length;
  char *digits_end = nullptr;
  unsigned long value = std::strtoul(digits, &digits_end, HEX_BASE);
  if (digits_end == digits) return -1;  // no posting: not a word line
  uint32_t posting = static_cast<uint32_t>(value);

  if (writer.first_line) {
    start_entry(word, length);
    writer.first_line = false;
  } else if (writer.word.size() != length || std::memcmp(writer.word.data(), word, length) != 0) {
    end_entry();
    start_entry(word, length);
  }

  unsigned char bytes[POSTING_BYTES];
  for (int i = 0; i < POSTING_BYTES; ++i) bytes[i] = static_cast<unsigned char>(posting >> (BITS_PER_BYTE * i));
  if (std::fwrite(bytes, 1, POSTING_BYTES, writer.binary) != POSTING_BYTES)
    die("\n ERROR writing to binary_index_file");
  ++writer.posting_count;
  writer.next_offset += POSTING_BYTES;
  return 1;
}

void close_index() {
  if (writer.alpha == nullptr) return;
  end_entry();
  // The streams are buffered: a write refused by the system shows here.
  bool alpha_failed = std::fflush(writer.alpha) != 0 || std::ferror(writer.alpha);
  bool binary_failed = std::fflush(writer.binary) != 0 || std::ferror(writer.binary);
  indx_fclose(writer.alpha, "alpha_index");
  indx_fclose(writer.binary, "binary_index");
  writer.alpha = writer.binary = nullptr;
  if (alpha_failed) die("\n ERROR printing to alpha_index_file");
  if (binary_failed) die("\n ERROR writing to binary_index_file");
}

}  // namespace

int16_t output_to_index(const char *line, const char *alp, const char *bin, int16_t mode) {
  switch (mode) {
    case INDEX_OPEN:
      open_index(alp, bin);
      return 1;
    case INDEX_LINE:
      return write_line(line);
    case INDEX_CLOSE:
      close_index();
      return 1;
    default:
      std::printf("\n BAD MODE int output_to_index");
      return 0;
  }
}

void index_writer_reset() { writer = {nullptr, nullptr, {}, true, 0, 0}; }
