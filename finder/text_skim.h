// The words of a text from its start, as wordcat's scanner cuts them (as
// text_words gives them), for a reader that wants only the words that
// stand near a few words it knows: told that the words it has had are
// done with, the reading passes over the stretch up to the next place
// where one of those words may begin, reading the bytes there without
// cutting them.
//
// A place where a word beginning with KEY may begin is one where the
// bytes spell KEY (ASCII letters in either case), or where the scanner
// reads them otherwise than byte for byte: a UTF-8 character read as
// letters or digits, or as nothing (a combining mark, which a word goes
// on across), and a hyphen before a control byte (which joins a word
// across a line end). The separator marker counts as such a
// word, and where its first byte is no letter or digit, so does that byte.
// The reading starts again just after the last byte before that place at
// which the scanner is between words whatever came before (a blank or a
// mark that ends any word, after an ASCII byte that is neither white space
// nor a control byte: text_ends_any_word), so that every word from there on is the one the scanner
// cuts reading from the start; where the bytes show no such byte it does
// not pass over. The read block is that of wordcat (a byte given back only
// within it), whose offsets the restart keeps.
//
// No process-wide state; the text is never written.
#pragma once

#include "finder/text_hits.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class text_skim {
 public:
  // What a skim looks for, made once for any number of texts and
  // stretches: the places where a word beginning with one of KEYS (upper
  // case, as the scanner gives them) may begin, cut with MARKER, the
  // index's separator marker.
  class places {
   public:
    places(std::string_view marker, const std::vector<std::string> &keys);

   private:
    friend class text_skim;
    std::string marker_;
    std::vector<std::string> keys_;
    size_t tail_ = 4;                // bytes past a byte that tell whether it is a place
    bool marker_mark_ = false;       // the marker's first byte is no letter or digit
    bool starts_[256] = {};          // bytes at which a place may begin
    uint64_t pairs_[1024] = {};      // ... and the pairs of bytes (bit first << 8 | second)
    bool ends_word_[256] = {};       // text_ends_any_word of each byte
    bool white_[256] = {};           // white space and control bytes
    void mark_pair(int pair) { pairs_[pair >> 6] |= uint64_t{1} << (pair & 63); }
    bool pair_marked(int pair) const { return (pairs_[pair >> 6] >> (pair & 63)) & 1; }
    bool hot_at(const unsigned char *p, size_t available, bool at_end) const;
  };

  // TEXT (an open stream, read in place; not owned) from its start, looking
  // for PLACES (kept by the caller while the skim lives).
  text_skim(std::FILE *text, const places &looked_for);
  // The same for a stretch: the words from FROM on as text_words(TEXT,
  // MARKER, FROM, READ) gives them, a place counted only when it lies
  // before UNTIL (the rest is the end); with no LOOKED_FOR (nullptr) it
  // never passes over.
  text_skim(std::FILE *text, std::string_view marker, const places *looked_for, int64_t from,
            size_t read, int64_t until);
  ~text_skim();
  text_skim(const text_skim &) = delete;
  text_skim &operator=(const text_skim &) = delete;

  // Whether KEYS are worth looking for: each at least three bytes long
  // (shorter ones stand nearly everywhere).
  static bool worth_it(const std::vector<std::string> &keys);

  // The next word into WORD, its scanner's POSITION and START (the offset
  // of its first byte), as text_words::next. False at the end of the text
  // or when it cannot be read further.
  bool next(std::string &word, int64_t &position, int64_t &start);

  // What pass_over did.
  enum class passed {
    none,     // it reads on from the last word (no place to start again, or too close)
    some,     // it passed over words: the next one does not follow the last one given
    the_end,  // none of the words looked for may stand in the rest of the text
  };
  // The words given so far are done with: passes over those up to the
  // next place where one looked for may begin.
  passed pass_over();

  // Bytes of the text read or passed over so far.
  int64_t reached() const;

 private:
  std::FILE *text_;
  const places *places_;            // nullptr: never passes over
  std::unique_ptr<text_words> words_;
  int64_t until_ = INT64_MAX;      // places from here on are past the end
  size_t read_ = 0;                // bytes a new start reads at a time (0: text_words' own)
  int64_t passed_to_ = 0;          // the furthest offset the search for a place reached
  int64_t hot_ = -1;               // the next place found, from where it was looked for
  int64_t restart_ = -1;           // ... and the offset to start again at before it (-1: none)
  std::vector<unsigned char> look_;  // the bytes the search read last
  int64_t look_base_ = 0;            // ... from this offset on
  size_t look_held_ = 0;             // ... so many
  bool look_end_ = false;            // ... up to the end of the text

  void find_place(int64_t from);
};
