// The listing wordfind prints for the documents it found.
//
// One line per document, fields separated by one TAB:
//   number  path  hits  title
// where PATH is the text file's path as listed to wordcat (put under the
// index folder when it is relative and the index is read from elsewhere),
// "?" when the table names no file. With the line option every hit follows
// on a line of its own:
//   TAB position TAB line-number TAB word TAB line
// POSITION is the byte position the index holds for the hit, LINE-NUMBER
// the number of the text-file line the hit stands in, counted from 1 as
// grep -n counts (each LF ends a line; "?" when it cannot be told), WORD
// the index entry, LINE that line (left out, and the line number "?", with
// one note on the error stream per file, when the file cannot be read).
// Only hits whose word the text holds where the index says are printed
// (text_hits); a document with a hit that is not there, or whose text was
// modified after the index, gets a note on the error stream that its text
// changed, once per text file however many of its documents show it.
//
// The browse form instead prints one command line per document, for its
// first hit:
//   browse +LINE-NUMBER -p WORD PATH
// WORD and PATH quoted for the shell where they need it, a PATH that
// begins with '-' or '+' given as "./PATH" (browse would take it for an
// option or a line number), "+LINE-NUMBER" left out when the text cannot
// be read or holds none of the document's hits where the index says; the
// first hit it holds there is taken, and a changed text is noted as for the
// line form.
//
// The file form (-l) prints each text file of the documents once, in the
// order of its first document, as the listing would name it; the editor
// form (--vimgrep) one line per hit whose line is known:
//   PATH:LINE-NUMBER:COLUMN:LINE
// COLUMN the 1-based byte column of the hit's word in its line, LINE as the
// line form shows it. The JSON form is report_json.h's.
//
// Reads the text files only for the line, editor and browse forms, and
// only through text_hits.h (where a hit stands, its line, its number and
// column); escapes and quotes through escape.h. Writes nothing but the two
// streams it is given. No process-wide state.
#pragma once

#include "finder/escape.h"
#include "finder/lookup.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The note (after "wordfind: PATH: ") for a text whose hits are not all
// where the index says, or that was modified after the index.
constexpr char REPORT_TEXT_CHANGED[] = "the text has changed since it was indexed";

// The build a run of documents comes from, when they come from several
// indexes (the members of a set): documents numbered above FIRST, up to the
// FIRST of the next source, are placed in their texts with its marker and
// build time.
struct report_source {
  uint32_t first = 0;       // the number before its first document
  std::string marker;       // its separator marker (lookup_separator_marker)
  int64_t index_time = -1;  // when it was built (text_index_time), -1: not known
};

struct report_options {
  bool show_lines = false;  // print each hit with its line
  std::string index_dir;    // the folder the index was read from ("" for here)
  bool visible_out = false;  // OUT is a terminal: show control bytes escaped
  bool visible_err = false;  // the same for ERR
  bool utf8 = false;         // the terminal takes UTF-8 (see report_visible)
  std::string marker;        // the index's separator marker (lookup_separator_marker)
  int64_t index_time = -1;   // when the index was built (text_index_time), -1: not known
  std::vector<report_source> sources;  // when not empty: ascending by FIRST, and the marker
                                       // and build time of each document are its source's
};

// The source whose marker and build time DOCUMENT's text is placed with:
// the one its number falls in, or OWN filled with OPTIONS' own marker and
// build time when they have no sources.
const report_source &report_source_of(const report_options &options, uint32_t document,
                                      report_source &own);

// Prints RESULT to OUT as described above; notes on ERR each text file
// that the line option cannot open (or that is not a regular file). Paths,
// words, titles and lines go through report_visible when OPTIONS say the
// stream is a terminal. Returns nothing; write errors show in
// OUT's error flag.
void report_print(std::FILE *out, std::FILE *err, const lookup_result &result,
                  const report_options &options);

// Prints the file form of RESULT to OUT, as described above (a document
// the table names no file for gives no line).
void report_print_files(std::FILE *out, const lookup_result &result,
                        const report_options &options);

// Prints the editor form of RESULT to OUT, as described above; notes on
// ERR each text file that cannot be read (no line for its hits).
void report_print_vimgrep(std::FILE *out, std::FILE *err, const lookup_result &result,
                          const report_options &options);

// One hit of a document where its text holds it.
struct report_hit_line {
  uint32_t position = 0;  // the byte position the index holds
  std::string word;       // the index entry
  int64_t number = -1;    // the line's number, counted as grep -n counts; -1: not known
  int64_t column = -1;    // the 1-based byte column of the word in it; -1: not known
  std::string text;       // the line as the line form shows it, not made visible
};

// Called for each document of a listing: LINES its hits' lines (nullptr
// when they are not wanted), READ whether its text could be read (else
// LINES hold positions and words only).
using report_document_visit = std::function<void(
    const lookup_document &document, const std::vector<report_hit_line> *lines, bool read)>;

// Calls VISIT for each document of RESULT in order, with its hit lines
// when OPTIONS ask for lines (show_lines): the texts read as for the line
// form, with its notes on ERR.
void report_each_document(std::FILE *err, const lookup_result &result,
                          const report_options &options, const report_document_visit &visit);

// report_print and report_each_document a part of RESULT at a time, for a
// listing that prints its first lines before it has named every document:
// the text of the documents printed last stays open from one part to the
// next, and a changed text is noted once however many parts show it. Each
// part holds documents of RESULT (moved or not), with RESULT's words, in
// order; RESULT's words must outlive it.
class report_listing {
 public:
  report_listing(const lookup_result &result, const report_options &options);
  ~report_listing();
  report_listing(const report_listing &) = delete;
  report_listing &operator=(const report_listing &) = delete;

  void print(std::FILE *out, std::FILE *err, const lookup_result &part);
  void each_document(std::FILE *err, const lookup_result &part, const report_document_visit &visit);

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// Prints the browse form of RESULT to OUT, as described above; notes on
// ERR each document whose file the table does not name (no line for it)
// and each text file that cannot be read.
void report_print_browse(std::FILE *out, std::FILE *err, const lookup_result &result,
                         const report_options &options);
