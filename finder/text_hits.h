// The texts behind an index: how a text file is opened for reading, whether
// it may have changed since the index was built, and where the word of each
// hit stands in it, found by cutting the text into words with wordcat's own
// scanner (format/word_cut.h), so that a hit is confirmed exactly where
// wordcat took it and nowhere else.
//
// A posting holds a word's position in units of INDEX_POSITION_UNIT bytes
// below INDEX_POSITION_HELD and "held" from there on (postings.h): a hit is
// confirmed when the scanner, run over the stretch of its unit, cuts its
// word with a position inside that unit; a held hit of held rank k when the
// scanner, run from INDEX_POSITION_HELD on, cuts its word a k-th time. The
// scanner is started at a place where it is between words as surely as the
// bytes show (just after a blank or a punctuation mark that ends any word),
// and runs on from hit to hit while they lie close together.
//
// Every read is bounded by what is asked: a stretch around each hit, and
// for held hits the text from INDEX_POSITION_HELD up to the occurrence
// asked for (once for all the words of one text); a stop test, asked
// between blocks of that scan, pauses it.
// The line a hit stands in is read the same way for every program: a
// stretch of bounded reach on either side of the word, cut where a line
// ends (LF, CR, or Ctrl-Z, which ends a text); its number and the word's
// column are counted as grep -n counts (each LF ends a line), in one pass
// over the text for offsets asked in ascending order.
//
// The texts are never written. No process-wide state.
#pragma once

#include "finder/lookup.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A text file opened for reading, with what its status showed.
struct text_file {
  std::FILE *stream = nullptr;  // owned; nullptr when not open
  int64_t size = 0;             // length in bytes
  int64_t modified = 0;         // modification time (seconds since the epoch)
};

// Opens PATH for reading as every text is opened: without waiting (a FIFO
// is refused, never waited on) and only when it is a regular file (not a
// directory, a device such as /dev/zero, a socket). Returns false with the
// reason in ERROR; FILE is then left closed.
bool text_open(const std::string &path, text_file &file, std::string &error);

// Closes FILE (if open).
void text_close(text_file &file);

// PATH as seen from here: unchanged when it is absolute or DIR is "" or
// "."; else DIR, '/', PATH. (A text's path as listed, for an index read
// from folder DIR.)
std::string text_path(const std::string &dir, const std::string &path);

// The modification time of INDEX's alphabetic index as it was opened
// (seconds since the epoch): a text modified later may have changed
// since it was indexed. -1 when it cannot be told.
int64_t text_index_time(const index_set &index);

// A text modified after INDEX_TIME (text_index_time; -1: not known) may
// differ from the one indexed.
bool text_newer_than_index(const text_file &file, int64_t index_time);

// Where the hits of one text file stand in it. Hits are asked in the order
// a lookup_document holds them (ascending position, then word), document
// after document of the same file; the same word twice at one position is
// its next occurrence in that unit.
class text_hits {
 public:
  // TEXT (an open stream, read in place; not owned) of SIZE bytes (-1 when
  // not known), cut with MARKER, the index's separator marker
  // (lookup_separator_marker); WORDS are the look-up's entries, which
  // lookup_hit::word indexes (an empty one is not looked for).
  text_hits(std::FILE *text, int64_t size, std::string_view marker,
            const std::vector<std::string> &words);
  ~text_hits();
  text_hits(const text_hits &) = delete;
  text_hits &operator=(const text_hits &) = delete;

  // STOP is asked between the blocks of the scan from the held position
  // (the one read that is not bounded by the hit asked); when it answers
  // true, place gives -1 and stopped() is true, and the next place goes
  // on with the scan where it stopped.
  void stop_when(std::function<bool()> stop);
  // The last place was ended by the stop test: its -1 says nothing about
  // the text.
  bool stopped() const;

  // The byte offset in the text where the word of HIT begins, -1 when the
  // text does not hold the word there (it changed since it was indexed),
  // cannot be read there, or the stop test paused the scan (stopped()).
  int64_t place(const lookup_hit &hit);

 private:
  struct scan;
  struct cut_word {
    uint32_t entry;     // index into the words, or UINT32_MAX for another word
    int64_t position;   // the scanner's word position
    int64_t start;      // offset of its first byte
  };
  bool cut(scan &from, cut_word &word);
  int64_t place_near(const lookup_hit &hit, uint32_t occurrence);
  int64_t place_held(const lookup_hit &hit);

  std::FILE *text_;
  int64_t size_;
  std::string marker_;
  std::unordered_map<std::string, uint32_t> entries_;  // the words as the scanner cuts them
  std::function<bool()> stop_;
  bool stopped_ = false;

  std::unique_ptr<scan> near_;      // runs over the units of the hits below the held position
  std::vector<cut_word> recent_;    // the words it cut from the unit asked last on
  bool near_over_ = false;          // it came to the end of the text
  int64_t near_unit_ = -1;          // the unit asked last
  int64_t near_last_ = -1;          // the position of the word it cut last
  uint32_t last_position_ = UINT32_MAX, last_word_ = UINT32_MAX, last_occurrence_ = 0;

  std::unique_ptr<scan> far_;       // runs from the held position on
  bool far_over_ = false;
  std::vector<std::vector<int64_t>> held_;  // per entry: where its held occurrences begin
};

// A byte after which the scanner is between words whatever it was doing,
// when the byte before it is neither white space nor a control byte (a
// hyphen at a line end joins a word across white space and control bytes):
// a blank or a punctuation mark that no word goes on over ('.', '-', '_'
// and '!' do), and none of MARKER's bytes. Not a byte above 127, which may
// belong to a letter of a UTF-8 text; after an ASCII byte the text's
// characters are read as from its start. Every scan that starts within a
// text starts after such a byte.
bool text_ends_any_word(unsigned char c, std::string_view marker);

// Bytes of a text line shown on either side of a hit, at most.
constexpr int64_t TEXT_LINE_REACH = 200;

// The stretch of the line of TEXT (an open stream, read in place) that
// holds byte ANCHOR: at most BEFORE bytes before it and at most AFTER bytes
// from it on, cut where the line ends. START is the stretch's offset in the
// text. False (LINE and START untouched) when ANCHOR is negative or the
// text holds nothing there.
bool text_line_stretch(std::FILE *text, int64_t anchor, int64_t before, int64_t after,
                       std::string &line, int64_t &start);

// The line of TEXT that holds byte ANCHOR (where text_hits placed a hit's
// word) as a listing shows it: at most TEXT_LINE_REACH bytes on either side
// of it, control bytes as blanks, blanks at both ends dropped. "" when
// nothing can be read there.
std::string text_line_at(std::FILE *text, int64_t anchor);

// Line numbers and columns of byte offsets of one text, counted as grep -n
// counts them (a line ends with each LF). Offsets asked in ascending order
// cost one pass over the text; an offset before the last one counts from
// the start again.
class text_lines {
 public:
  explicit text_lines(std::FILE *text) : text_(text) {}

  // The 1-based number of the line that holds byte OFFSET; -1 when the
  // text cannot be read up to it, or when STOP (asked before each block
  // read) answered true: stopped() then tells, and the next call goes on
  // from where the count stopped.
  int64_t line_of(int64_t offset, const std::function<bool()> &stop = {});
  bool stopped() const { return stopped_; }

  // The 1-based byte column of OFFSET in its line, after line_of(OFFSET)
  // gave a line number.
  int64_t column_of(int64_t offset) const { return offset - line_start_ + 1; }

 private:
  std::FILE *text_;
  int64_t at_ = 0;          // bytes counted so far
  int64_t line_ends_ = 0;   // LF bytes among them
  int64_t line_start_ = 0;  // the offset after the last of them (0 for none)
  bool stopped_ = false;
};

// One text opened for placing the hits of its documents: the file (opened
// by text_open), the scanner that places the hits (text_hits) and the line
// counter (text_lines), kept while documents of the same file follow one
// another.
class text_reading {
 public:
  text_reading() = default;
  text_reading(const text_reading &) = delete;
  text_reading &operator=(const text_reading &) = delete;
  ~text_reading() { close(); }

  // Opens PATH for the hits of WORDS (text_hits' words) cut with MARKER;
  // false with the reason in ERROR, nothing open then.
  bool open(const std::string &path, std::string_view marker,
            const std::vector<std::string> &words, std::string &error);
  void close();

  // Where each of HITS (a document's, as lookup_document holds them)
  // stands: the offset of its word (text_hits::place), -1 when the text
  // does not hold it there. True when the text is as it was indexed as far
  // as these hits show: none missing and the text not modified after
  // INDEX_TIME (text_newer_than_index).
  bool place_all(const std::vector<lookup_hit> &hits, int64_t index_time,
                 std::vector<int64_t> &offsets);

  // The line number and column (text_lines) of each of OFFSETS, -1 for a
  // negative offset or one the text cannot be read up to; counted in the
  // order of the text (held hits come word by word), so that the count
  // runs through the text once.
  void number_all(const std::vector<int64_t> &offsets, std::vector<int64_t> &numbers,
                  std::vector<int64_t> &columns);

  bool is_open() const { return file_.stream != nullptr; }
  const std::string &path() const { return path_; }
  const text_file &file() const { return file_; }
  std::FILE *stream() const { return file_.stream; }
  text_hits &hits() { return *hits_; }
  text_lines &lines() { return *lines_; }

 private:
  text_file file_;
  std::string path_;
  std::unique_ptr<text_hits> hits_;
  std::unique_ptr<text_lines> lines_;
};

// Every word of a text in turn, as wordcat's scanner cuts it (before the
// length and noise rules), from the start of the text on, read in blocks:
// for what only the text can settle (phrases, words near each other).
class text_words {
 public:
  // TEXT (an open stream, read in place; not owned) cut with MARKER, the
  // index's separator marker. With FROM above 0, the cut starts at the
  // last place before it where the scanner is surely between words (as
  // text_hits starts), and the text is read in small blocks: for a stretch
  // around a place the index names.
  // READ, when given, is the bytes to read at a time from FROM on.
  text_words(std::FILE *text, std::string_view marker, int64_t from = 0, size_t read = 0);
  ~text_words();
  text_words(const text_words &) = delete;
  text_words &operator=(const text_words &) = delete;

  // The next word into WORD (upper case, at most WORD_CUT_MAX characters),
  // with the scanner's word POSITION (what a posting holds, before it is
  // cut to units) and START, the offset of its first byte. False at the end
  // of the text or when it cannot be read further.
  bool next(std::string &word, int64_t &position, int64_t &start);
  // Bytes read so far from the text.
  int64_t reached() const;
  // Nothing read ahead of the next character or given back is waiting:
  // the next word is cut from the byte at next_offset() on.
  bool between_characters() const;
  int64_t next_offset() const;

 private:
  struct reader;
  std::unique_ptr<reader> reader_;
  std::string marker_;
};
