// Looking words up in an open index: folding the words typed as the
// indexer folds text words, finding their entries, selecting the documents
// that hold all (or any) of the words, and naming each document's text file
// and title.
//
// The postings are read as finder/postings.h reads them (an entry's own
// posting is no word; held positions are ranked there), the document starts
// and title records found as finder/doc_starts.h finds them (declared there:
// lookup_document_sizes, lookup_document_start(s), lookup_title_record), the
// files through the table as finder/doc_files.h walks it.
//
// No process-wide state; every call works on the index_set it is given.
#pragma once

#include "finder/doc_files.h"
#include "finder/doc_starts.h"
#include "finder/index_files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One word as typed, folded.
struct lookup_query {
  std::string key;      // the folded word or prefix
  bool prefix = false;  // the word ended in '*': every entry starting with KEY
};

// Cuts WORD as wordcat's scanner cuts a UTF-8 text into words (word_cut.h):
// "a"-"z" become "A"-"Z"; "north-east" gives NORTH and EAST, "don't" DON
// and T, "U.S.A." U.S.A, "Zürich" ZURICH; a run of word characters is cut
// at 18 characters; a letter of another script, a byte above 127 that
// starts no UTF-8 character or a control byte right after a word drops it.
// The pieces are words as the scanner delivers them, also DOCSTRT (which
// lookup_entries finds under its entry). A trailing '*' makes the last
// piece a prefix ("" for "*" alone). Pieces too short to be indexed are
// kept: the caller says why it leaves them out.
std::vector<lookup_query> lookup_cut(std::string_view word);

// The first piece lookup_cut gives (an empty exact key when none).
lookup_query lookup_fold(std::string_view word);

// One hit: a posting of one of the matched entries in a document.
struct lookup_hit {
  uint32_t position = 0;  // byte position in the text file: (low 16 bits) x 16
  uint32_t word = 0;      // index into lookup_result::words of its entry
  // For a position of INDEX_POSITION_HELD: how many held postings of the
  // same entry come before this one in the same text file (those of its
  // earlier documents included), so that it is that occurrence of the word
  // from INDEX_POSITION_HELD on. 0 otherwise.
  uint32_t held_rank = 0;
  // Where the hit stands in the text when the look-up read it there (a
  // phrase, words near each other): OFFSET its first byte, SPAN its bytes
  // up to the end of its last word. -1 and 0 for a hit of a word alone,
  // which the text is read for only when it is shown (text_hits).
  int64_t offset = -1;
  uint32_t span = 0;

  bool operator<(const lookup_hit &other) const {
    return position != other.position ? position < other.position : word < other.word;
  }
  bool operator==(const lookup_hit &other) const = default;
};

// One document found.
struct lookup_document {
  uint32_t number = 0;           // document number (low 16 bits, as indexed)
  bool in_table = false;         // the table names a file for it
  std::string path;              // that file's path as listed ("" when none)
  bool has_title = false;        // a document-start entry leads to its title record
  std::string title;             // the title shown ("" when none)
  std::vector<lookup_hit> hits;  // ascending by position, then word
};

// Everything one look-up found.
struct lookup_result {
  std::vector<std::string> words;            // the matched entries, in index order
  std::vector<index_entry> entries;          // the same entries with their postings' place
  std::vector<uint32_t> word_documents;      // per entry: the documents holding it
  std::vector<lookup_document> documents;    // ascending by number
  std::vector<std::string> unheld;           // query pieces no document holds (prefixes with '*')
};

// One word of a query: the pieces the scanner cuts it into, all of which a
// document must hold ("north-east" is NORTH and EAST).
using lookup_term = std::vector<lookup_query>;

enum class lookup_mode {
  all,  // documents holding every query word
  any,  // documents holding at least one
};

// Whether lookup_run names the documents it found.
enum class lookup_naming {
  all,   // every document gets its file and title
  none,  // numbers and hits only; lookup_name names the few that are shown
};

// Looks TERMS (one or more, each of one or more pieces) up in INDEX and
// returns the documents selected by MODE over the terms, each with the hits
// of all the matched entries it holds (an entry matched by several pieces
// counts once). The index's own entries are no words: a document-start
// entry's own posting and the separator entry's are left out, so a prefix
// never matches them. Throws index_error when an index file turns out
// damaged.
// STOP, when given, is asked now and then while the entries' postings are
// read, their hits gathered and the documents named; when it answers true
// the look-up ends at once by throwing lookup_stopped (a key is waiting:
// the look-up would be overtaken).
// WITHIN, when given (ascending numbers), keeps only those documents: a
// query that selected them by other means takes their hits and names.
struct lookup_stopped {};
lookup_result lookup_run_terms(index_set &index, const std::vector<lookup_term> &terms,
                               lookup_mode mode, lookup_naming naming = lookup_naming::all,
                               const std::function<bool()> &stop = {},
                               const std::vector<uint32_t> *within = nullptr);

// lookup_run_terms with every query a term of one piece.
lookup_result lookup_run(index_set &index, const std::vector<lookup_query> &queries,
                         lookup_mode mode, lookup_naming naming = lookup_naming::all);

// The hits of DOCUMENT among the postings of ENTRIES (a look-up's
// entries; a hit's word indexes ENTRIES), ascending as in lookup_document:
// each entry's postings are searched for the document where they lie, so
// a call reads a block or two per entry. Throws index_error on damage.
std::vector<lookup_hit> lookup_document_hits(index_set &index,
                                             const std::vector<index_entry> &entries,
                                             uint32_t document);

// Fills DOCUMENT's file and title fields (in_table, path, has_title,
// title) from its number, as lookup_run does. Throws index_error on damage.
void lookup_name(index_set &index, lookup_document &document);

// lookup_name for the documents of a listing, a part at a time in
// ascending order, so that a listing can print its first lines before it
// has named the rest: one walk of the document starts and of the table
// serves every part, as it serves lookup_run's naming. Throws index_error
// on damage, with the message lookup_run gives for the same document.
class lookup_namer {
 public:
  // WORDS: the look-up's entries (lookup_result::words), for the messages;
  // WALK's walkers are used (a reader of the same documents' starts may
  // share them). With ENTRIES (lookup_result::entries) the held hits of a
  // document whose file the table names are numbered too
  // (lookup_hit::held_rank, as lookup_run numbers them; hits placed by the
  // look-up, offset >= 0, keep theirs); else they stay as they are.
  lookup_namer(index_set &index, const std::vector<std::string> &words, doc_start_walk &walk,
               const std::vector<index_entry> *entries = nullptr)
      : index_(index), words_(words), walk_(walk), entries_(entries) {}
  lookup_namer(const lookup_namer &) = delete;
  lookup_namer &operator=(const lookup_namer &) = delete;

  // Names DOCUMENTS[FROM, TO). REQUIRES: numbers above those named before.
  void name(std::vector<lookup_document> &documents, size_t from, size_t to);

 private:
  index_set &index_;
  const std::vector<std::string> &words_;
  doc_start_walk &walk_;
  const std::vector<index_entry> *entries_;
};

// The entries QUERY matches, in index order: the entry its key is filed
// under ("@^@" for DOCSTRT), or every entry starting with it, and "@^@"
// when DOCSTRT starts with it. Throws index_error on damage.
std::vector<index_entry> lookup_entries(index_set &index, const lookup_query &query);

// The document separator marker the index was built with: the separator
// entry ("XQX" and the marker's first 19 bytes, whose one posting is
// document 1, position 0). "" when the index holds none. Throws index_error
// on damage.
std::string lookup_separator_marker(index_set &index);
