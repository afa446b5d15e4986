// Block reader and word scanner. The scanner looks at every byte once, apart
// from the bytes a failed marker check gives back.
#include "indexer/scanner.h"

#include "indexer/build_state.h"
#include "indexer/noise.h"

#include <array>
#include <cstring>

namespace {

// Reader state, kept across calls; scanner_start_file empties the block.
struct reader_state {
  int32_t block_start;   // offset of the block's first byte in the text file
  int block_count;       // bytes in the block, 0..READ_BLOCK_SIZE
  int next_index;        // index of the next byte to hand out, 0..block_count
  int32_t position;      // offset of the byte returned last
};

reader_state reader = {0, 0, 0, 0};

// Character classes of the scanner, as bits of one table entry per byte.
enum : unsigned char {
  CLASS_WHITE = 1,     // 9..13, 32
  CLASS_CONTROL = 2,   // 0..31, 127
  CLASS_ALNUM = 4,     // A-Z, a-z, 0-9
  CLASS_PUNCT = 8,     // 33..47, 58..64, 91..96, 123..126
  CLASS_DIGIT = 16,    // 0-9
};

constexpr int BYTE_VALUES = 256;
constexpr int ASCII_DELETE = 127;
constexpr int ASCII_BLANK = 32;
constexpr int ASCII_TAB = 9;
constexpr int ASCII_CR = 13;

constexpr std::array<unsigned char, BYTE_VALUES> make_class_table() {
  std::array<unsigned char, BYTE_VALUES> table{};
  for (int b = 0; b < BYTE_VALUES; ++b) {
    unsigned char c = 0;
    if ((b >= ASCII_TAB && b <= ASCII_CR) || b == ASCII_BLANK) c |= CLASS_WHITE;
    if (b < ASCII_BLANK || b == ASCII_DELETE) c |= CLASS_CONTROL;
    if (b >= '0' && b <= '9') c |= CLASS_ALNUM | CLASS_DIGIT;
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) c |= CLASS_ALNUM;
    if ((b >= '!' && b <= '/') || (b >= ':' && b <= '@') || (b >= '[' && b <= '`') ||
        (b >= '{' && b <= '~'))
      c |= CLASS_PUNCT;
    table[b] = c;
  }
  return table;
}

constexpr std::array<unsigned char, BYTE_VALUES> byte_class = make_class_table();

// True when B (a byte or TEXT_END) has one of the class bits in MASK.
inline bool is_class(int b, unsigned char mask) {
  return b != TEXT_END && (byte_class[static_cast<unsigned char>(b)] & mask) != 0;
}

enum class scan_state { between_words, in_word, after_dot, after_hyphen, marker_check };

// The word in hand. LENGTH counts every character appended, also beyond the
// WORD_MAX that are kept in TEXT, so that the in-word length test and the
// dot removal see the word as it stands.
struct word_in_hand {
  char text[WORD_MAX + 1];
  int length;

  void clear() { length = 0; }
  void append(int b) {
    if (length < WORD_MAX) text[length] = static_cast<char>(b);
    ++length;
  }
  void drop_last() { --length; }
};

}  // namespace

void scanner_start_file() { reader = {0, 0, 0, 0}; }

int32_t scanner_position() { return reader.position; }

int read_text_byte(FILE *stream) {
  if (reader.next_index >= reader.block_count) {
    reader.block_start = static_cast<int32_t>(std::ftell(stream));
    reader.block_count =
        static_cast<int>(std::fread(g_build.read_buffer, 1, READ_BLOCK_SIZE, stream));
    reader.next_index = 0;
    if (reader.block_count == 0) return TEXT_END;
  }
  reader.position = reader.block_start + reader.next_index;
  return g_build.read_buffer[reader.next_index++];
}

void unread_text_byte() {
  if (reader.next_index > 0) --reader.next_index;
}

int16_t next_word(FILE *stream, char *word, int32_t *position) {
  const unsigned char *marker = reinterpret_cast<const unsigned char *>(g_build.marker);
  const int marker_length = static_cast<int>(strnlen(g_build.marker, WORD_MAX));

  scan_state state = scan_state::between_words;
  word_in_hand w;
  w.clear();
  int32_t word_position = 0;

  for (;;) {
    bool finish = false;
    switch (state) {
      case scan_state::between_words: {
        word_position = reader.position;
        w.clear();
        int b = read_text_byte(stream);
        if (is_class(b, CLASS_WHITE | CLASS_CONTROL)) break;
        if (is_class(b, CLASS_ALNUM)) {
          w.append(b);
          state = scan_state::in_word;
        } else if (marker_length > 0 && b == marker[0]) {
          w.append(b);
          state = scan_state::marker_check;
        } else if (b == TEXT_END) {
          return 0;
        }
        // punctuation and bytes of no class are skipped
        break;
      }

      case scan_state::in_word: {
        int b = read_text_byte(stream);
        if (is_class(b, CLASS_ALNUM) || b == '_' || b == '!') {
          w.append(b);
          finish = (w.length == WORD_SPLIT_LENGTH);
        } else if (b == '.') {
          w.append(b);
          state = scan_state::after_dot;
        } else if (b == '-') {
          state = scan_state::after_hyphen;
        } else if (is_class(b, CLASS_WHITE | CLASS_PUNCT)) {
          finish = true;
        } else {
          // a control byte that is not white space, a byte of no class, or
          // the end of input right after the word: the word is dropped
          state = scan_state::between_words;
        }
        break;
      }

      case scan_state::after_dot: {
        int b = read_text_byte(stream);
        if (is_class(b, CLASS_ALNUM)) {
          w.append(b);
          state = scan_state::in_word;
        } else {
          w.drop_last();
          finish = true;
        }
        break;
      }

      case scan_state::after_hyphen: {
        int b = read_text_byte(stream);
        if (!is_class(b, CLASS_CONTROL)) {
          // the hyphen separates two words; the next word starts with b
          unread_text_byte();
          finish = true;
          break;
        }
        while (is_class(b, CLASS_WHITE)) b = read_text_byte(stream);
        if (is_class(b, CLASS_ALNUM)) {
          // a hyphen at a line end joins the word with the next line's
          w.append(b);
          state = scan_state::in_word;
        }
        break;
      }

      case scan_state::marker_check: {
        bool match = true;
        for (int i = 1; i < marker_length; ++i) {
          int b = read_text_byte(stream);
          if (b == TEXT_END || b != marker[i]) match = false;
          w.append(b == TEXT_END ? 0 : b);
        }
        if (match) {
          finish = true;
        } else {
          for (int i = 1; i < marker_length; ++i) unread_text_byte();
          state = scan_state::between_words;
        }
        break;
      }
    }

    if (!finish) continue;
    int kept = w.length < WORD_MAX ? w.length : WORD_MAX;
    for (int i = 0; i < kept; ++i) {
      char c = w.text[i];
      word[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    word[kept] = '\0';
    if (is_rejected_word(word) == 0) {
      *position = word_position;
      return 1;
    }
    state = scan_state::between_words;
  }
}
