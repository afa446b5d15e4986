// The title of a document as its text shows it: the line where the
// document starts, read from the text file.
//
// wordcat stores 94 bytes from a little past the document's first word, so a
// stored title loses that word ("The Harbour Log" is stored from "Log") and
// a marker-started document's stored title may begin with the marker's
// tail. The text itself holds the whole line: for a document that begins a
// file, the line of its first word; for one a marker starts, the text after
// the marker on the marker's line, or the next line that holds text when
// the marker stands alone.
//
// Reads the text files only; no process-wide state.
#pragma once

#include "finder/lookup.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Bytes of a title taken from a text, at most.
constexpr size_t TEXT_TITLE_MAX = 200;

// The title of the document that starts at byte START (a posting's
// position: the document's first word or its marker begins within
// INDEX_POSITION_UNIT bytes after it) of TEXT, an open stream read in
// place. AFTER_MARKER: the document starts at an occurrence of MARKER,
// which is looked for there (letter case ignored when MARKER begins with a
// letter or digit, as wordcat matches it) and passed over; else at its
// first word, and at the marker only when that is the first thing there
// (a file that begins with the marker). Control bytes
// become blanks, blanks at both ends are dropped, at most TEXT_TITLE_MAX
// bytes are kept. Returns "" when the text does not show the start there
// (it has changed since it was indexed, or cannot be read).
std::string text_title_at(std::FILE *text, int64_t start, bool after_marker,
                          std::string_view marker);

// Gives each of DOCUMENTS whose text file can be read (its path as the
// table lists it, under DIR when relative, text_path) the title its
// text shows (text_title_at), from its document-start entry in INDEX; the
// others keep the stored title. A text file is opened once for the
// documents of it that follow one another. Throws index_error on damage.
void text_titles(index_set &index, const std::string &dir, std::vector<lookup_document> &documents);

// text_titles a part at a time, for a listing that prints its first lines
// before it has read every title. read gives DOCUMENTS[FROM, TO) their
// titles from the texts under DIR, in order, reading from INDEX (which
// stays open while the parts are read) the documents' starts through WALK
// and, once, the separator marker unless MARKER gives it
// (lookup_separator_marker); a part's documents must be named
// (lookup_name) and its numbers above those of the parts before. Throws
// index_error on damage.
class text_title_reader {
 public:
  text_title_reader(index_set &index, const std::string &dir, doc_start_walk &walk,
                    const std::string *marker = nullptr);
  ~text_title_reader();
  text_title_reader(const text_title_reader &) = delete;
  text_title_reader &operator=(const text_title_reader &) = delete;

  void read(std::vector<lookup_document> &documents, size_t from, size_t to);

 private:
  struct state;
  std::unique_ptr<state> state_;
};
