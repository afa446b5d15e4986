// floor_indexer: the smallest job that yields wordcat's two index files, as
// the benchmark's floor for index building on one core.
//
//   floor_indexer LIST_OF_FILES MARKER INDEX_NAME
//
// Reads every file of the source list whole into memory, cuts it into words
// by wordcat's rules (format/word_cut.h: the five-state machine, the
// short-word rule; the noise words of "noise.wds", the 2048-byte blocks that
// bound a push-back, document starts at the first word and at every
// separator occurrence), collects every (word, posting) pair in one array,
// sorts it once and writes INDEX_NAME.ALP and INDEX_NAME.BIN in wordcat's
// formats (format/index_format.h, format/alp_line.h). It
// writes no runs, run lists, logs, table, section or title files, so on the
// same input its two files are byte for byte wordcat's: the benchmark
// checks that.
//
// State: the build record below (document number, marker, noise words).
// Exit status 0 after a complete run, 1 on any failure (with a line on
// standard error).
#include "format/alp_line.h"
#include "format/index_format.h"
#include "format/word_cut.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int WORD_MAX = WORD_CUT_MAX;  // characters a word keeps
constexpr int KEY_WORD_BYTES = 20;  // word bytes of a sort key, zero padded
constexpr int BITS_PER_BYTE = 8;
constexpr size_t OUTPUT_BUFFER = 1 << 20;

[[noreturn]] void die(const std::string &message) {
  std::fprintf(stderr, "floor_indexer: %s\n", message.c_str());
  std::exit(1);
}

// The whole text of one file, handed out byte by byte as wordcat's block
// reader does: POSITION is the offset of the byte returned last, a push-back
// never reaches before the start of the current 2048-byte block, and after
// the end every read is the end again.
struct text_reader {
  const unsigned char *data = nullptr;
  size_t size = 0;
  size_t next = 0;         // offset of the next byte
  size_t block_start = 0;  // offset of the current block
  size_t block_end = 0;
  int32_t position = 0;

  int take() {
    if (next >= block_end) {
      block_start = next;
      block_end = std::min(size, next + WORD_CUT_READ_BLOCK);
      if (block_start == block_end) return WORD_CUT_END;
    }
    position = static_cast<int32_t>(next);
    return data[next++];
  }
  void give_back() {
    if (next > block_start) --next;
  }
};

// The build: document number, marker, noise words, the pairs collected.
struct build {
  int32_t document_number = 0;
  std::string marker;                  // at most WORD_MAX bytes count
  std::vector<std::string> noise;      // upper-cased, sorted
  bool separator_entry_pending = true;
  // One sort key per pair: word bytes zero padded to KEY_WORD_BYTES, then
  // the posting big-endian, read as three big-endian 64-bit numbers, so the
  // key order is the unsigned byte order of wordcat's word lines.
  struct key {
    uint64_t k[3];
  };
  std::vector<key> pairs;
};
build g;

void load_noise_words() {
  std::ifstream in(WORD_CUT_NOISE_FILE, std::ios::binary);
  if (!in) die("can't open noise.wds");
  std::string w;
  while (static_cast<int>(g.noise.size()) < WORD_CUT_NOISE_MAX && in >> w) {
    for (char &c : w)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    g.noise.push_back(w);
  }
  std::sort(g.noise.begin(), g.noise.end());
}

bool is_rejected(const char *word, int length) {
  if (word_cut_too_short(word, length)) return true;
  return !g.noise.empty() && std::binary_search(g.noise.begin(), g.noise.end(), std::string(word));
}

// The next accepted word of R, upper case, into WORD (WORD_MAX + 1 bytes)
// with its position; false at the end of input.
bool next_word(text_reader &r, char *word, int32_t *position) {
  const unsigned char *marker = reinterpret_cast<const unsigned char *>(g.marker.c_str());
  int length = 0;
  return word_cut_next(r, marker, static_cast<int>(g.marker.size()), word, position, &length,
                       [](const char *candidate, int kept) { return !is_rejected(candidate, kept); });
}

uint64_t load_big_endian(const unsigned char *p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << BITS_PER_BYTE) | p[i];
  return v;
}

void add_pair(const char *word, uint32_t posting) {
  unsigned char bytes[24] = {};
  std::memcpy(bytes, word, strnlen(word, KEY_WORD_BYTES));
  for (int i = 0; i < 4; ++i) bytes[KEY_WORD_BYTES + i] = static_cast<unsigned char>(posting >> (BITS_PER_BYTE * (3 - i)));
  g.pairs.push_back({{load_big_endian(bytes), load_big_endian(bytes + 8), load_big_endian(bytes + 16)}});
}

void advance_document() {
  if (g.document_number >= INDEX_MAX_DOCUMENTS) die("more than 65535 documents");
  ++g.document_number;
}

// One listed file: its documents and pairs.
void index_file(const std::string &path, std::vector<unsigned char> &buffer) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) die("can't open textfile " + path);
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  buffer.resize(static_cast<size_t>(size > 0 ? size : 0));
  if (size > 0 && std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size())
    die("can't read " + path);
  std::fclose(f);

  text_reader r;
  r.data = buffer.data();
  r.size = buffer.size();
  bool first_word = true;
  if (g.separator_entry_pending) {
    g.separator_entry_pending = false;
    std::string entry = INDEX_SEPARATOR_PREFIX + g.marker;
    add_pair(entry.substr(0, WORD_MAX).c_str(), index_posting(g.document_number, 0));
  }
  char word[WORD_MAX + 1];
  int32_t position = 0;
  while (next_word(r, word, &position)) {
    if (std::strcmp(word, INDEX_DOCSTRT_WORD) == 0) std::strcpy(word, INDEX_DOCSTRT_ENTRY);
    bool separator = g.marker == word;
    uint32_t posting;
    if (separator || first_word) {
      if (separator && !first_word) advance_document();
      char entry[INDEX_DOC_START_ROOM];
      index_doc_start_word(static_cast<uint32_t>(g.document_number), entry);
      posting = index_posting(g.document_number, position);
      add_pair(entry, posting);
      if (!separator) add_pair(word, posting);
    } else {
      add_pair(word, index_posting(g.document_number, position));
    }
    first_word = false;
  }
}

// The two index files from the sorted pairs, as wordcat writes them.
void write_index(const std::string &name) {
  std::string alp_name = name + INDEX_ALP_SUFFIX, bin_name = name + INDEX_BIN_SUFFIX;
  FILE *alp = std::fopen(alp_name.c_str(), "wb");
  FILE *bin = std::fopen(bin_name.c_str(), "wb");
  if (alp == nullptr || bin == nullptr) die("can't create the index files");
  std::vector<char> alp_buffer(OUTPUT_BUFFER), bin_buffer(OUTPUT_BUFFER);
  std::setvbuf(alp, alp_buffer.data(), _IOFBF, alp_buffer.size());
  std::setvbuf(bin, bin_buffer.data(), _IOFBF, bin_buffer.size());

  size_t i = 0, n = g.pairs.size();
  long offset = 0;
  while (i < n) {
    size_t j = i;
    const build::key &head = g.pairs[i];
    // same word: the first 20 bytes agree (k0, k1 and the top half of k2)
    while (j < n && g.pairs[j].k[0] == head.k[0] && g.pairs[j].k[1] == head.k[1] &&
           (g.pairs[j].k[2] >> 32) == (head.k[2] >> 32))
      ++j;
    char word[KEY_WORD_BYTES + 1];
    unsigned char bytes[24];
    for (int w = 0; w < 3; ++w)
      for (int b = 0; b < 8; ++b) bytes[w * 8 + b] = static_cast<unsigned char>(head.k[w] >> (56 - 8 * b));
    std::memcpy(word, bytes, KEY_WORD_BYTES);
    word[KEY_WORD_BYTES] = '\0';
    long count = static_cast<long>(j - i);
    size_t length = strnlen(word, KEY_WORD_BYTES);
    char line[KEY_WORD_BYTES + INDEX_ALP_AFTER_WORD_ROOM + INDEX_ALP_NUMBER_ROOM];
    std::memcpy(line, word, length);
    length += index_alp_put_after_word(length, offset, line + length);
    length += index_alp_put_count(count, line + length);
    std::fwrite(line, 1, length, alp);
    for (size_t p = i; p < j; ++p) {
      unsigned char le[INDEX_POSTING_BYTES];
      index_put_posting(static_cast<uint32_t>(g.pairs[p].k[2]), le);
      std::fwrite(le, 1, sizeof le, bin);
    }
    offset += INDEX_POSTING_BYTES * count;
    i = j;
  }
  if (n == 0) {  // wordcat's index of no words
    char line[INDEX_ALP_NUMBER_ROOM];
    std::fwrite(line, 1, index_alp_put_count(0, line), alp);
  }
  if (std::fclose(alp) != 0 || std::fclose(bin) != 0) die("can't write the index files");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor_indexer LIST_OF_FILES MARKER INDEX_NAME\n");
    return 2;
  }
  g.marker = std::string(argv[2]).substr(0, WORD_MAX);
  load_noise_words();

  std::ifstream list(argv[1], std::ios::binary);
  if (!list) die(std::string("can't open list_of_files_file ") + argv[1]);
  std::vector<std::string> paths;
  std::string line;
  while (std::getline(list, line)) {
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) continue;  // a line without a word
    unsigned char first = static_cast<unsigned char>(line[start]);
    if (first < ' ' || first > '~') break;     // the list ends here
    size_t end = line.find_first_of(" \t\r", start);
    paths.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }

  std::vector<unsigned char> buffer;
  for (const std::string &path : paths) {
    advance_document();
    index_file(path, buffer);
  }
  std::sort(g.pairs.begin(), g.pairs.end(), [](const build::key &a, const build::key &b) {
    if (a.k[0] != b.k[0]) return a.k[0] < b.k[0];
    if (a.k[1] != b.k[1]) return a.k[1] < b.k[1];
    return a.k[2] < b.k[2];
  });
  write_index(argv[3]);
  return 0;
}
