// Looking words up in an index set as in one index.
//
// A set is a folder of ordinary indexes, its members; a snapshot of its
// catalogue (set/snapshot.h) names them in set order with the documents of
// each that are no longer live. The set's documents are the members' live
// documents, numbered from 1 in set order: member after member, each
// member's live documents in ascending order.
//
// A query is looked up in each member exactly as in one index (lookup.h),
// members side by side on several threads when there are many; then each
// member's documents are given their set numbers, its dead documents
// dropped, and the results merged into one lookup_result, whose words are
// the matched entries of all members in index order and whose documents
// are in set order. Relevance uses the set's counts: its live documents and
// the live documents holding each entry, summed over the members.
//
// Opening a set opens every member's files and keeps them open, so that an
// update that replaces members later never disturbs a reader: it goes on
// answering from the set it opened.
//
// Paths: a member's table lists each text as its build in the member's
// folder opened it (set_member_path, set/layout.h); every path of a result
// is the path as the set's list named it (set_listed_path), as a plain
// index built beside NAME.set from that list would show it, and the texts
// are read by it from the set's folder, never through a member's folder
// (an update may remove that while a reader holds the member).
//
// No process-wide state; a set_search is used by one thread at a time.
#pragma once

#include "finder/index_files.h"
#include "finder/lookup.h"
#include "finder/query_eval.h"
#include "finder/report.h"
#include "set/snapshot.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One open member.
struct set_search_member {
  index_set index;
  std::string label;           // its name for messages
  std::string dir;             // the folder of its index files, as seen from here
  std::string folder;          // the same as seen from the set's folder (DIR)
  uint32_t documents = 0;      // its highest document number
  std::vector<uint32_t> dead;  // ascending: its documents that are no longer live
  uint32_t first = 0;          // the live documents of the members before it
  uint32_t live = 0;           // its live documents
  int64_t index_time = -1;     // when it was built (text_index_time)
};

struct set_search {
  set_search() = default;
  set_search(const set_search &) = delete;
  set_search &operator=(const set_search &) = delete;
  ~set_search();  // closes the members still open

  std::string dir;         // the folder the set lies in ("" for here)
  int64_t generation = 0;  // of the snapshot opened
  std::vector<set_search_member> members;
  uint32_t live = 0;  // the set's documents
  int threads = 0;    // look-ups run side by side, at most; 0: as many as help

  // What the last set_search_run matched in each member: its entries, and
  // per entry the number of that word among the result's words.
  std::vector<std::vector<index_entry>> matched;
  std::vector<std::vector<uint32_t>> word_numbers;
  int64_t ranked_total = -1;  // the set's title records, once counted (set_search_scores)
};

// A set of this many members or more is looked up on several threads.
constexpr size_t SET_SEARCH_PARALLEL_FROM = 8;

// Opens every member of SNAPSHOT, a snapshot of a set in folder DIR ("" or
// "." for here; the members' index paths are as seen from DIR). Throws
// index_error naming the member when one is missing or damaged, with every
// member closed again.
void set_search_open(set_search &set, const set_snapshot &snapshot, const std::string &dir);

// Opens the set NAME in folder DIR: reads the snapshot of its catalogue
// and opens its members while holding the set's readers' lock, so that no
// update removes a member in between. Returns false with MESSAGE when the
// catalogue cannot be read (set_read_snapshot's message); throws
// index_error naming a member that is missing or damaged.
bool set_search_open_named(set_search &set, const std::string &dir, const std::string &name,
                           std::string &message);

// The noise words the members of SET were built with: those beside its
// first member ("" for a set of none).
std::string set_search_noise_path(const set_search &set);

// Closes every member.
void set_search_close(set_search &set);

// Where one of the set's documents lies.
struct set_place {
  size_t member = 0;    // index into set_search::members
  uint32_t number = 0;  // its document number in that member
};

// The place of set document NUMBER; false when the set has no such one.
bool set_search_place(const set_search &set, uint32_t number, set_place &place);

// The set number of document NUMBER of MEMBER; 0 when it is not live.
uint32_t set_search_number(const set_search_member &member, uint32_t number);

// What set_search_run is to do beside the look-up.
struct set_search_wants {
  lookup_naming naming = lookup_naming::all;  // name the documents (files, stored titles)
  bool titles = false;  // ... and give them the titles their texts show (text_titles)
  bool counts = false;  // count exactly the live documents holding each entry
                        // (word_documents), as relevance needs; else the
                        // members' counts are summed, dead documents in them
};

// Looks TERMS up in every member of SET as lookup_run_terms does in one
// index (MODE, STOP as there; STOP may be asked from any of the threads,
// one at a time) and returns the merged result: documents in set order
// with set numbers, dead ones left out, paths as seen from the set's
// folder; ENTRIES hold each word with the postings of all members counted
// (their offsets say nothing); UNHELD the query pieces no live document
// holds (with exact counts, or when nothing is found; else those no
// document of any member holds, dead ones too). Throws index_error naming
// the member whose files turn out damaged, lookup_stopped when STOP said
// so.
lookup_result set_search_run(set_search &set, const std::vector<lookup_term> &terms,
                             lookup_mode mode, const set_search_wants &wants,
                             const std::function<bool()> &stop = {});

// Answers TREE (query_parse.h) over SET: in each member as query_look_up
// answers it over one index (SETTING's text folder, marker and documents
// are each member's own; its stop may be asked from any thread, one at a
// time), then merged as set_search_run merges: set numbers, dead documents
// dropped, a phrase's hit keeping its place and span. NOTHING holds the
// parts that no member found. Throws as set_search_run.
query_answer set_search_query(set_search &set, const query_node &tree,
                              const query_setting &setting, const set_search_wants &wants);

// The relevance scores of RESULT's documents (set_search_run's, with exact
// counts), as rank_scores gives them for one index holding the set's live
// documents. Throws index_error on damage.
std::vector<double> set_search_scores(set_search &set, const lookup_result &result);

// DOCUMENT's file and titles from its set number, as lookup_name and
// text_titles give them in one index, with its path as seen from the set's
// folder. Throws index_error on damage.
void set_search_name(set_search &set, lookup_document &document);

// The hits of set document NUMBER among the entries the last
// set_search_run matched in its member, with the words of that run's
// result (lookup_document_hits). Throws index_error on damage.
std::vector<lookup_hit> set_search_document_hits(set_search &set, uint32_t number);

// Where set document NUMBER starts in its text (lookup_document_start).
int64_t set_search_document_start(set_search &set, uint32_t number);

// The marker and build time of every member, for placing hits in the texts
// of a set's documents (report_options::sources). Throws index_error on
// damage.
std::vector<report_source> set_search_sources(set_search &set);
