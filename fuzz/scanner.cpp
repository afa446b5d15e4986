// Fuzz target: the block reader and word scanner over arbitrary bytes and an
// arbitrary separator marker, with the text shifted so that any byte of it
// can fall on a block boundary.
//
// Input: byte 0 the marker length (0..31, of which at most WORD_MAX count)
// and, in its bit 5, the byte reading (set) or the UTF-8 reading (clear),
// bytes 1-2 the length of a filler put in front of the text (0..4095, so the
// text may start anywhere in the first two blocks), byte 3 the filler byte,
// then the marker bytes, then the text.
#include "fuzz/fuzz_support.h"
#include "indexer/build_state.h"
#include "indexer/scanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int MARKER_LENGTH_MASK = 31;
constexpr int BYTE_READING_BIT = 32;
constexpr int FILLER_LENGTH_MASK = 4095;
// Calls of next_word after the end of input, which must keep giving 0.
constexpr int CALLS_AFTER_END = 2;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_enter_temp_dir("scanner");
  fuzz_quiet();
  fuzz_write_file("noise.wds", "THE AND FOR with\nTHAT from\n");
  // Exactly one block, so that a read past it is caught.
  g_build.read_buffer = static_cast<unsigned char *>(std::malloc(READ_BLOCK_SIZE));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view in(reinterpret_cast<const char *>(data), size);
  size_t first = fuzz_take(in, 1);
  size_t marker_length = first & MARKER_LENGTH_MASK;
  scanner_read_utf8((first & BYTE_READING_BIT) == 0);
  size_t filler_length = fuzz_take(in, 2) & FILLER_LENGTH_MASK;
  char filler = static_cast<char>(fuzz_take(in, 1));
  if (marker_length > in.size()) marker_length = in.size();

  std::memset(g_build.marker, 0, sizeof g_build.marker);
  std::memcpy(g_build.marker, in.data(), marker_length);
  in.remove_prefix(marker_length);

  std::string text(filler_length, filler);
  text.append(in);
  if (text.empty()) return 0;
  FILE *stream = fmemopen(text.data(), text.size(), "rb");
  if (stream == nullptr) return 0;

  scanner_start_file();
  char word[WORD_BUFFER_SIZE];
  int32_t position = 0;
  size_t words = 0;
  while (next_word(stream, word, &position) == 1) {
    size_t length = strnlen(word, WORD_BUFFER_SIZE);
    fuzz_check(length > 0 && length <= static_cast<size_t>(WORD_MAX), "word length");
    for (size_t i = 0; i < length; ++i)
      fuzz_check(!(word[i] >= 'a' && word[i] <= 'z'), "word not upper case");
    fuzz_check(position >= 0 && static_cast<size_t>(position) < text.size(),
               "word position outside the text");
    fuzz_check(++words <= text.size(), "more words than bytes");
  }
  for (int i = 0; i < CALLS_AFTER_END; ++i)
    fuzz_check(next_word(stream, word, &position) == 0, "a word after the end of input");
  std::fclose(stream);
  return 0;
}
