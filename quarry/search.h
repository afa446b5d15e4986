// What the search screen shows, apart from drawing: the query taken from
// the field, the look-up with its rows in relevance or document order, the
// name and title of a row, the hits of the current document and the lines
// of text that hold them.
//
// The look-up is the finder's (lookup.h, rank.h). The rows hold only each
// document's number, hit count and score; names, titles, hits and lines
// are fetched for the few rows and the one document on screen. Texts are
// read in place through a stream, never held whole, and only as far as what
// is shown needs.
//
// A set (finder/set_search.h) is shown as one index of its live
// documents, with the set's numbers; each look-up also asks whether the
// set on disk has been updated since it was opened, and says so among the
// notes.
//
// State: one quarry_search per screen (the index or set, the last look-up).
#pragma once

#include "finder/index_files.h"
#include "finder/lookup.h"
#include "finder/phrase_settle.h"
#include "finder/query_parse.h"
#include "finder/set_search.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One document found: what the list keeps of it.
struct quarry_row {
  uint32_t number = 0;
  uint32_t hits = 0;
  float score = 0;
};

struct quarry_search {
  index_set *index = nullptr;   // the index shown, or
  set_search *set = nullptr;    // ... the set shown, read as one index
  std::string set_name;         // the set's name, in INDEX_DIR
  bool set_newer = false;       // the set on disk is newer than the one shown
  std::string index_dir;        // where the index was opened ("" for here)
  int64_t index_time = -1;      // modification time of the alphabetic index (text_index_time)
  std::string noise_path;       // the noise words beside the index, and where they were read
  std::vector<std::string> noise;

  bool any = false;             // OR instead of AND
  bool by_relevance = true;     // relevance order instead of document order
  std::string query_text;       // the text last looked up
  bool query_prefix = false;    // ... with its last word as a prefix

  std::vector<index_entry> entries;  // the entries the look-up matched
  std::vector<quarry_row> rows;      // in the order shown
  uint64_t total_hits = 0;
  double milliseconds = 0;           // time of the last look-up
  bool looked_up = false;            // some piece of the query could be looked up
  std::vector<std::string> notes;    // wordfind's notes: pieces left out, pieces no document holds
  std::string problem;               // why the field's query cannot be read ("" when it can)
  bool rows_kept = false;            // the last look-up kept the rows before it (a quote or a
                                     // parenthesis still open, or a query that cannot be read)
  bool dotted_noted = false;          // an index without its dotted-parts file was said so
  std::shared_ptr<query_node> placed;  // the query, when its phrases or NEAR pairs place the hits
  // The phrases and NEAR pairs settled so far (phrase_settle.h): a key
  // that leaves them as they were reads no text for them again.
  std::shared_ptr<query_memo> memo = std::make_shared<query_memo>();

  bool marker_known = false;         // the index's separator marker, once read
  std::string marker;
};

// Looks TEXT up (its words and PREFIX_LAST as for query_field_words) in
// SEARCH's mode and order, replacing its rows and notes: the query read as
// wordfind reads its arguments (query_parse.h: phrases, OR, NOT, groups,
// NEAR; OR for the whole top level in SEARCH's OR mode), each word cut as
// wordcat cuts text, pieces it never indexes left out with a note
// (query.h), and a note for each part no document holds. While a quote or
// a parenthesis is still open the rows, notes and problem stay as they
// were; a query that cannot be read keeps the rows and sets the problem. Words "path:GLOB" are
// no words but keep only the documents whose file matches one of their
// patterns (path_filter.h; the word being typed is a prefix there too). An
// empty query gives no rows. Throws index_error when the index turns out
// damaged, and lookup_stopped when STOP (asked now and then while the
// postings are read) answers true: the rows are then empty and SEARCH is to
// be looked up again.
// The note for a set that was updated on disk after quarry opened it.
constexpr char QUARRY_SET_NEWER[] = "set updated on disk: reopen quarry to see it";
void quarry_look_up(quarry_search &search, const std::string &text, bool prefix_last,
                    const std::function<bool()> &stop = {});

// The index's separator marker, read once.
std::string quarry_marker(quarry_search &search);

// Puts the rows in SEARCH's order again (after by_relevance changed).
void quarry_sort_rows(quarry_search &search);

// The document's file and title, for a row on screen. Throws index_error.
lookup_document quarry_name(quarry_search &search, uint32_t number);

// The path to open for a document's file, as seen from here.
std::string quarry_text_path(const quarry_search &search, const lookup_document &document);

// One hit of the current document as the text holds it.
struct quarry_hit {
  uint32_t position = 0;  // as the index holds it
  int64_t offset = -1;    // where the word stands in the text, -1 when not there (or not looked for yet)
  uint32_t length = 0;    // the word's length
};

// The current document's text, open while the document is shown, and the
// places of its hits found so far (search.cpp).
struct quarry_text;

// The current document opened for showing: its hits, where they stand,
// and whether the text is still the one indexed.
struct quarry_document {
  lookup_document doc;          // number, file, title
  std::string path;             // as opened
  bool readable = false;        // the text file could be opened (a regular file)
  bool changed = false;         // newer than the index, or a hit not where the index says
  bool shares_file = false;     // one of several documents of its file
  int64_t start = -1;           // where it starts in the file, -1 when not known
  std::vector<quarry_hit> hits; // ascending
  size_t placed = 0;            // hits[0..placed) have been looked for in the text
  std::shared_ptr<quarry_text> text;  // while hits are left to look for
};

// A test asked now and then during a long read: true ends it early (a key
// is waiting).
using quarry_stop = std::function<bool()>;

// Opens DOCUMENT's text as every text is opened (text_open: a regular file,
// never waited on) and reads its hits from the index; nothing of the text is
// read yet. A text modified after the index is changed at once. Throws
// index_error.
quarry_document quarry_open_document(quarry_search &search, uint32_t number);

// Looks for the hits of DOCUMENT up to hits[UPTO - 1] (all of them with
// SIZE_MAX) in its text with the scanner's own rules (text_hits): a hit not
// there makes the document changed. When the text is known changed, the
// look stops after a bounded number of hits not found, and held hits (past
// INDEX_POSITION_HELD) are not looked for, so a text that grew is never
// read through. Returns false when STOP ended it (nothing is decided then).
bool quarry_place_hits(quarry_document &document, size_t upto, const quarry_stop &stop = {});

// A line of text that holds hits, for the preview.
struct quarry_line {
  int64_t number = 0;          // line number in the file, from 1
  std::string text;            // the line, at most REACH bytes on each side of its first hit
  std::vector<std::pair<int, int>> marks;  // (start, length) of each hit in TEXT
  int64_t offset = -1;         // where its first hit stands in the file, -1 when not known
};

// The first MAX lines of DOCUMENT that hold hits, read from its text (the
// stretches of the lines around their first hits, and the text before them
// for their numbers); hits are looked for only as far as those lines need
// (quarry_place_hits), held hits only within a bounded stretch of the text
// past INDEX_POSITION_HELD (the rest are left to the document view). Hits
// whose word is not where the index says are not marked and give no line.
// Sets INTERRUPTED (and returns what it has) when STOP ended the reading.
std::vector<quarry_line> quarry_hit_lines(quarry_document &document, int max,
                                          const quarry_stop &stop, bool &interrupted);
// The same without a stop test.
std::vector<quarry_line> quarry_hit_lines(quarry_document &document, int max);
// The bytes of DOCUMENT's text that HIT (placed: offset 0 or more) covers,
// a UTF-8 character counted as the letters it is read as; the word's
// length when the text cannot be read there.
int quarry_hit_bytes(quarry_document &document, const quarry_hit &hit);
