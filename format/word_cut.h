// How text is cut into words: the character classes and the five-state
// word machine (between-words, in-word, after-dot, after-hyphen,
// marker-check) that wordcat's scanner runs over a text file, written once
// for any source of bytes, so that wordfind cuts the words it is asked for
// by the very same rules. No state, no files: a program that includes it
// links the format library (whose word_cut.cpp reads UTF-8 characters)
// and nothing of the index builder.
//
// A byte source (Cursor) offers:
//   int take();          the next byte (0..255) or WORD_CUT_END, and sets
//                        POSITION to the offset of the byte it returned
//                        (unchanged at the end)
//   void give_back();    the next take returns the last byte again (no
//                        further back than its own buffer allows)
//   POSITION             offset of the byte returned last
//   void word_may_begin(); (optional) called right after the take of a byte
//                        that may begin a word
//
// UTF-8 reading (word_cut.cpp): a text may be read as if every well-formed
// UTF-8 character had been replaced by the ASCII bytes it reads as, and
// then cut by the same machine; see word_cut_utf8_read.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A source's value at the end of its bytes; distinct from every byte.
constexpr int WORD_CUT_END = -1;
// Bytes of the block wordcat reads a text in, from its start on: a byte is
// given back only within its block, which word positions after a give-back
// depend on.
constexpr int WORD_CUT_READ_BLOCK = 2048;
// Longest word the machine delivers.
constexpr int WORD_CUT_MAX = 19;
// An in-word append that brings a word to this length ends the word, so a
// run of 25 letters gives an 18-letter word and a 7-letter one.
constexpr int WORD_CUT_SPLIT = 18;

// Character classes, as bits of one table entry per byte.
enum : unsigned char {
  WORD_CLASS_WHITE = 1,    // 9..13, 32
  WORD_CLASS_CONTROL = 2,  // 0..31, 127
  WORD_CLASS_ALNUM = 4,    // A-Z, a-z, 0-9
  WORD_CLASS_PUNCT = 8,    // 33..47, 58..64, 91..96, 123..126
  WORD_CLASS_WORD = 16,    // what in-word appends: alphanumeric, '_' and '!'
};

namespace word_cut_detail {

constexpr int BYTE_VALUES = 256;

// One entry per value of a take: index 0 for WORD_CUT_END (no class), then
// one per byte.
constexpr std::array<unsigned char, BYTE_VALUES + 1> make_class_table() {
  constexpr int ascii_tab = 9, ascii_cr = 13, ascii_blank = 32, ascii_delete = 127;
  std::array<unsigned char, BYTE_VALUES + 1> table{};
  for (int b = 0; b < BYTE_VALUES; ++b) {
    unsigned char c = 0;
    if ((b >= ascii_tab && b <= ascii_cr) || b == ascii_blank) c |= WORD_CLASS_WHITE;
    if (b < ascii_blank || b == ascii_delete) c |= WORD_CLASS_CONTROL;
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
      c |= WORD_CLASS_ALNUM | WORD_CLASS_WORD;
    if (b == '_' || b == '!') c |= WORD_CLASS_WORD;
    if ((b >= '!' && b <= '/') || (b >= ':' && b <= '@') || (b >= '[' && b <= '`') ||
        (b >= '{' && b <= '~'))
      c |= WORD_CLASS_PUNCT;
    table[b + 1] = c;
  }
  return table;
}

inline constexpr std::array<unsigned char, BYTE_VALUES + 1> byte_class = make_class_table();
static_assert(WORD_CUT_END == -1, "the class table puts the end of input at index 0");

enum class state { between_words, in_word, after_dot, after_hyphen, marker_check };

// The word in hand. LENGTH counts every character appended, also beyond the
// WORD_CUT_MAX that are kept in TEXT, so that the in-word length test and
// the dot removal see the word as it stands.
struct word_in_hand {
  char text[WORD_CUT_MAX + 1];
  int length;

  void clear() { length = 0; }
  void append(int b) {
    if (length < WORD_CUT_MAX) text[length] = static_cast<char>(b);
    ++length;
  }
  void drop_last() { --length; }
};

}  // namespace word_cut_detail

// The class bits of B (a byte or WORD_CUT_END).
inline unsigned char word_class_of(int b) {
  return word_cut_detail::byte_class[static_cast<unsigned>(b + 1)];
}

namespace word_cut_detail {

// Where one step of the machine leaves the word in hand.
enum class step {
  go_on,       // the machine goes on in the state it has set
  word_ready,  // a word is finished
  input_over,  // the bytes ended between words
};

// The machine in the middle of a word.
template <class Cursor, class Position>
struct machine {
  Cursor &cur;
  const unsigned char *marker;
  int marker_length;
  int marker_first;          // the marker's first byte, or a value no take matches
  state at = state::between_words;
  word_in_hand w{};
  Position word_position = 0;  // where the machine last started looking for a word

  // between-words: white space and control bytes are passed over; a letter
  // or digit starts a word, the marker's first byte a marker check, and
  // punctuation or a byte of no class is skipped.
  step between_words() {
    int b;
    unsigned char c;
    for (;;) {
      word_position = cur.position;
      b = cur.take();
      c = word_class_of(b);
      if ((c & (WORD_CLASS_WHITE | WORD_CLASS_CONTROL)) == 0) break;
    }
    w.clear();
    // A source that wants to know where words begin is told at the byte
    // that may begin one (a letter or digit, or the marker's first byte).
    if constexpr (requires { cur.word_may_begin(); }) cur.word_may_begin();
    if (c & WORD_CLASS_ALNUM) {
      w.append(b);
      at = state::in_word;
    } else if (b == marker_first) {
      w.append(b);
      at = state::marker_check;
    } else if (b == WORD_CUT_END) {
      return step::input_over;
    }
    return step::go_on;
  }

  // in-word: word characters are appended until the word reaches
  // WORD_CUT_SPLIT; a dot or a hyphen is looked past, white space or
  // punctuation ends the word, anything else drops it.
  step in_word() {
    int b = cur.take();
    unsigned char c = word_class_of(b);
    while (c & WORD_CLASS_WORD) {
      w.append(b);
      if (w.length == WORD_CUT_SPLIT) return step::word_ready;
      b = cur.take();
      c = word_class_of(b);
    }
    if (b == '.') {
      w.append(b);
      at = state::after_dot;
    } else if (b == '-') {
      at = state::after_hyphen;
    } else if (c & (WORD_CLASS_WHITE | WORD_CLASS_PUNCT)) {
      return step::word_ready;
    } else {
      // a control byte that is not white space, a byte of no class, or
      // the end of input right after the word: the word is dropped
      at = state::between_words;
    }
    return step::go_on;
  }

  // after-dot: a letter or digit goes on with the word (U.S.A); anything
  // else ends it without the dot.
  step after_dot() {
    int b = cur.take();
    if (word_class_of(b) & WORD_CLASS_ALNUM) {
      w.append(b);
      at = state::in_word;
      return step::go_on;
    }
    w.drop_last();
    return step::word_ready;
  }

  // after-hyphen: a hyphen before a printable byte separates two words; one
  // at a line end joins the word with the first word of the next line.
  step after_hyphen() {
    int b = cur.take();
    if ((word_class_of(b) & WORD_CLASS_CONTROL) == 0) {
      cur.give_back();  // the next word starts with b
      return step::word_ready;
    }
    while (word_class_of(b) & WORD_CLASS_WHITE) b = cur.take();
    if (word_class_of(b) & WORD_CLASS_ALNUM) {
      w.append(b);
      at = state::in_word;
    }
    return step::go_on;
  }

  // marker-check: the rest of the marker must follow; if it does not, its
  // bytes are given back and looked at again between words.
  step marker_check() {
    bool match = true;
    for (int i = 1; i < marker_length; ++i) {
      int b = cur.take();
      if (b == WORD_CUT_END || b != marker[i]) match = false;
      w.append(b == WORD_CUT_END ? 0 : b);
    }
    if (match) return step::word_ready;
    for (int i = 1; i < marker_length; ++i) cur.give_back();
    at = state::between_words;
    return step::go_on;
  }

  step run_state() {
    switch (at) {
      case state::between_words: return between_words();
      case state::in_word: return in_word();
      case state::after_dot: return after_dot();
      case state::after_hyphen: return after_hyphen();
      case state::marker_check: return marker_check();
    }
    return step::input_over;
  }

  // The word in hand, upper-cased and cut to WORD_CUT_MAX, into WORD; its
  // length.
  int deliver(char *word) const {
    int kept = w.length < WORD_CUT_MAX ? w.length : WORD_CUT_MAX;
    for (int i = 0; i < kept; ++i) {
      char c = w.text[i];
      word[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    word[kept] = '\0';
    return kept;
  }
};

}  // namespace word_cut_detail

// Cuts the next word out of CUR: upper case ('a'..'z' only), at most
// WORD_CUT_MAX characters, zero-terminated into WORD (room for
// WORD_CUT_MAX + 1 bytes), its length into *LENGTH and its word position
// (CUR's position when the machine last started looking for it) into
// *POSITION. MARKER (MARKER_LENGTH bytes, 0..WORD_CUT_MAX) is recognised
// where it stands as a word. Every finished word is offered to ACCEPT
// (called with WORD and its length); a refused one is passed over and the
// search goes on. Returns true with a word, false at the end of the bytes.
template <class Cursor, class Position, class Accept>
bool word_cut_next(Cursor &cur, const unsigned char *marker, int marker_length, char *word,
                   Position *position, int *length, Accept &&accept) {
  using namespace word_cut_detail;
  const int no_marker = WORD_CUT_END - 1;  // matches no take
  machine<Cursor, Position> m{cur, marker, marker_length, marker_length > 0 ? marker[0] : no_marker};
  for (;;) {
    step s = m.run_state();
    if (s == step::input_over) return false;
    if (s == step::go_on) continue;
    int kept = m.deliver(word);
    if (accept(static_cast<const char *>(word), kept)) {
      *position = m.word_position;
      *length = kept;
      return true;
    }
    m.at = state::between_words;
  }
}

// The rule by which wordcat drops short words: fewer than
// WORD_CUT_MIN_LENGTH characters, unless the word begins with a digit.
constexpr int WORD_CUT_MIN_LENGTH = 3;
inline bool word_cut_too_short(const char *word, int length) {
  return length < WORD_CUT_MIN_LENGTH && !(word[0] >= '0' && word[0] <= '9');
}

// The noise-word file wordcat reads in the folder it runs in, and how many
// of its words count.
constexpr const char WORD_CUT_NOISE_FILE[] = "noise.wds";
constexpr int WORD_CUT_NOISE_MAX = 200;

// The comparison of noise words: byte by byte after 'a'..'z' become
// 'A'..'Z' (no other byte changes), bytes unsigned; the first difference
// decides and a prefix sorts first. Zero-terminated texts.
inline int word_cut_compare_nocase(const char *a, const char *b) {
  auto fold = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
  };
  const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
  while (*p != 0 && fold(*p) == fold(*q)) {
    ++p;
    ++q;
  }
  return static_cast<int>(fold(*p)) - static_cast<int>(fold(*q));
}

// ---- UTF-8 reading ----------------------------------------------------------
//
// A well-formed UTF-8 sequence (2 to 4 bytes, shortest form, no surrogate,
// at most U+10FFFF) is one character, read as:
//   - a letter whose compatibility decomposition, without its combining
//     marks, is ASCII letters: those letters (e -> e, fi-ligature -> fi),
//     also the letters of word_cut.cpp's short list (sharp s -> ss, ...);
//   - a combining mark: nothing, so a word goes on across it;
//   - any other letter or number (Greek, Cyrillic, CJK, ...): the byte
//     WORD_CUT_OTHER_LETTER, which the machine takes as any byte above 127;
//   - anything else (punctuation, symbols, separators, controls): a blank.
// Every other byte is read as itself. Each byte read carries the offset of
// the first byte of its character.

// What a letter or number of no ASCII reading is read as.
constexpr unsigned char WORD_CUT_OTHER_LETTER = 0x80;
// Most bytes one character is read as.
constexpr int WORD_CUT_READING_MAX = 3;

// The reading of code point CP (0x80..0x10FFFF, no surrogate): its bytes in
// the low 24 bits (the first in the lowest), their count in bits 24 and 25.
uint32_t word_cut_char_reading(uint32_t cp);

// The well-formed sequence at P (AVAILABLE bytes there, at least 1) when
// *P is above 127: its length (2..4) with its code point in *CP; 0 when *P
// starts none (the byte is read as itself); -1 when the AVAILABLE bytes are
// the start of one that needs more.
inline int word_cut_utf8_sequence(const unsigned char *p, int available, uint32_t *cp) {
  unsigned char b = p[0];
  int length;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  uint32_t value;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    value = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    value = b & 0x0Fu;
    if (b == 0xE0) low = 0xA0;   // shortest form
    if (b == 0xED) high = 0x9F;  // no surrogate
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    value = b & 0x07u;
    if (b == 0xF0) low = 0x90;   // shortest form
    if (b == 0xF4) high = 0x8F;  // at most U+10FFFF
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (i >= available) return -1;
    unsigned char c = p[i];
    if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
    value = (value << 6) | (c & 0x3Fu);
  }
  *cp = value;
  return length;
}

// True when the COUNT bytes at P are all below 128.
inline bool word_cut_all_ascii(const unsigned char *p, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, p + i, sizeof eight);
    if (eight & 0x8080808080808080ull) return false;
  }
  for (; i < count; ++i) {
    if (p[i] & 0x80) return false;
  }
  return true;
}

// Reads the COUNT bytes at IN, the text's bytes from offset START on, as
// UTF-8: the bytes they are read as into OUT (room for 2 * COUNT), each
// with the offset of its character into AT (may be nullptr). With MORE
// (bytes follow that are not given yet), an unfinished sequence at the end
// is left unread, at most 3 bytes; else its bytes are read as themselves.
// Returns the bytes written; *USED gets the bytes of IN read.
template <class Position>
int word_cut_utf8_read(const unsigned char *in, int count, Position start, bool more,
                       unsigned char *out, Position *at, int *used) {
  int n = 0;
  int i = 0;
  while (i < count) {
    unsigned char b = in[i];
    if (b < 0x80) {
      // a run of ASCII bytes, as they are
      int end = i + 1;
      while (end + 8 <= count && word_cut_all_ascii(in + end, 8)) end += 8;
      while (end < count && in[end] < 0x80) ++end;
      std::memcpy(out + n, in + i, static_cast<size_t>(end - i));
      if (at != nullptr) {
        for (int k = 0; k < end - i; ++k) at[n + k] = start + static_cast<Position>(i + k);
      }
      n += end - i;
      i = end;
      continue;
    }
    uint32_t cp = 0;
    int length = word_cut_utf8_sequence(in + i, count - i, &cp);
    if (length < 0 && more) break;
    if (length <= 0) {
      if (at != nullptr) at[n] = start + static_cast<Position>(i);
      out[n++] = b;
      ++i;
      continue;
    }
    uint32_t reading = word_cut_char_reading(cp);
    int bytes = static_cast<int>(reading >> 24);
    for (int k = 0; k < bytes; ++k) {
      if (at != nullptr) at[n] = start + static_cast<Position>(i);
      out[n++] = static_cast<unsigned char>(reading >> (8 * k));
    }
    i += length;
  }
  *used = i;
  return n;
}

// TEXT as it is read as UTF-8 (the bytes only).
std::string word_cut_utf8_text(std::string_view text);

// True when MARKER (zero-terminated) leaves a build the UTF-8 reading: a
// marker holding a byte above 127 turns it off, so that it still matches
// the bytes it was given as.
inline bool word_cut_marker_reads_utf8(const char *marker) {
  for (const char *p = marker; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

// True when the last byte TYPED is read as (UTF-8) is a word character: the
// word as typed runs to its end, as a prefix WORD* does.
inline bool word_cut_ends_in_word_char(std::string_view typed) {
  std::string read = word_cut_utf8_text(typed);
  return !read.empty() &&
         (word_class_of(static_cast<unsigned char>(read.back())) & WORD_CLASS_WORD) != 0;
}

// A byte source read as UTF-8: the bytes of INNER (any byte source above,
// whose give_back can return the byte it took last; positions are offsets
// from the text's start) read character by character, each byte with the
// position of its character's first byte, as wordcat's scanner reads a
// text: a byte is given back only while the last byte of its character
// lies in the WORD_CUT_READ_BLOCK block of the furthest one read (and never
// after the end), at most HISTORY bytes back. WORD_START is the position at
// the machine's last word_may_begin: the first byte of that word.
template <class Inner, class Position>
struct word_cut_utf8_cursor {
  static constexpr int HISTORY = 64;
  Inner &inner;
  Position position = 0;
  Position word_start = -1;
  // the bytes given, in a ring; the last REPLAY of them are given again
  int values[HISTORY];
  Position at[HISTORY];
  Position block_of[HISTORY];  // the block of the last byte of each one's character
  unsigned taken = 0;
  unsigned replay = 0;
  Position block = 0;  // the block of the furthest byte read
  bool ended = false;  // the last byte given was the end, read anew
  // bytes read from INNER and not given yet
  int queued[4];
  Position queued_at[4];
  Position queued_end[4];  // offset of the last byte of each one's character
  int queue_count = 0, queue_next = 0;

  explicit word_cut_utf8_cursor(Inner &source) : inner(source), position(source.position) {}

  int take() {
    if (replay > 0) {
      unsigned k = (taken - replay--) % HISTORY;
      position = at[k];
      return values[k];
    }
    if (queue_next == queue_count) fill();
    int b = queued[queue_next];
    ended = b == WORD_CUT_END;
    if (!ended) {
      position = queued_at[queue_next];
      Position end = queued_end[queue_next];
      Position end_block = end - end % WORD_CUT_READ_BLOCK;
      if (end_block > block) block = end_block;
      values[taken % HISTORY] = b;
      at[taken % HISTORY] = position;
      block_of[taken % HISTORY] = end_block;
      ++taken;
    }
    ++queue_next;
    return b;
  }
  void give_back() {
    if (ended || replay >= taken || replay >= static_cast<unsigned>(HISTORY)) return;
    if (block_of[(taken - replay - 1) % HISTORY] != block) return;
    ++replay;
  }
  void word_may_begin() { word_start = position; }

 private:
  void queue(int b, Position where, Position end) {
    queued[queue_count] = b;
    queued_at[queue_count] = where;
    queued_end[queue_count++] = end;
  }
  // The bytes of the next character of INNER into the queue (at least one).
  void fill() {
    queue_count = queue_next = 0;
    for (;;) {
      int b = inner.take();
      Position where = inner.position;
      if (b == WORD_CUT_END || b < 0x80) {
        queue(b, where, where);
        return;
      }
      unsigned char seq[4] = {static_cast<unsigned char>(b), 0, 0, 0};
      Position seq_at[4] = {where, where, where, where};
      int have = 1;
      uint32_t cp = 0;
      int length;
      while ((length = word_cut_utf8_sequence(seq, have, &cp)) < 0) {
        int next = inner.take();
        if (next == WORD_CUT_END || next < 0x80 || next > 0xBF) {
          if (next != WORD_CUT_END) inner.give_back();  // read anew
          length = 0;
          break;
        }
        seq_at[have] = inner.position;
        seq[have++] = static_cast<unsigned char>(next);
      }
      if (length == 0) {
        // no character: each byte as itself (all but the first are
        // continuation bytes, which start none)
        for (int k = 0; k < have; ++k) queue(seq[k], seq_at[k], seq_at[k]);
        return;
      }
      uint32_t reading = word_cut_char_reading(cp);
      int bytes = static_cast<int>(reading >> 24);
      for (int k = 0; k < bytes; ++k) {
        queue(static_cast<unsigned char>(reading >> (8 * k)), where, seq_at[length - 1]);
      }
      if (bytes > 0) return;
      // a combining mark: nothing; go on with the next character
    }
  }
};
