// A query tree (query_parse.h) answered over one index: the documents it
// selects and their hits.
//
// Words are looked up as lookup_run_terms looks them up (a word cut into
// pieces that a document must all hold; a piece also finds the dotted
// words it is a part of, through SETTING.dotted). AND, OR and NOT combine
// the documents; an AND takes its plain words first and lets them narrow
// what its phrases, NEAR pairs and NOTs are asked about.
//
// Phrases and NEAR pairs are settled by the texts (phrase_settle.h). A
// phrase is its words as the scanner cuts them (before the length and
// noise rules), one right after the other; words the index never holds
// are checked there too. NEAR/n holds where the two stand within n words
// of each other in either order, words counted as the scanner cuts them
// (NEAR/1: side by side).
//
// Hits: every posting of a plain word a selected document holds (as
// lookup_run_terms gives them), and one hit where each phrase or NEAR pair
// stands, spanning it whole (lookup_hit::offset and span), on the entry of
// its first indexed word.
//
// No process-wide state: what is kept between look-ups is the caller's
// (query_setting::memo).
#pragma once

#include "finder/lookup.h"
#include "finder/query_parse.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class query_memo;  // phrase_settle.h

struct query_setting {
  std::vector<std::string> noise;  // the noise words beside the index
  std::string noise_path;          // ... and where they were read
  std::string index_dir;           // where relative text paths are read from
  std::string marker;              // the index's separator marker (lookup_separator_marker)
  lookup_naming naming = lookup_naming::all;
  std::function<bool()> stop;      // as for lookup_run_terms
  const std::vector<uint32_t> *within = nullptr;  // only these documents (ascending)
  // WITHIN stands for all the documents there are (an index's live ones):
  // the parts none of them holds are nothing, as without it.
  bool whole_within = false;
  // The dotted entries (PYTHON.ORG) a piece is a part of; none when unset.
  std::function<std::vector<std::string>(const lookup_query &)> dotted;
  // Phrases and NEAR pairs settled before in this index, kept for later
  // look-ups; none when unset (each look-up reads their texts).
  query_memo *memo = nullptr;
};

struct query_answer {
  lookup_result result;
  std::vector<std::string> notes;    // pieces left out, words cut by length
  std::vector<std::string> nothing;  // parts no document holds (words folded, phrases as typed)
  std::vector<std::string> unread;   // "PATH: why" of texts a phrase could not be read in
  bool looked_up = false;            // some part of the query could be looked up
};

// Answers TREE over INDEX. Throws index_error on damage and lookup_stopped
// when SETTING.stop says so.
query_answer query_evaluate(index_set &index, const query_node &tree, const query_setting &setting);

// The notes of TREE's words left out (SETTING's noise words), appended to
// NOTES; false when nothing of TREE is left to look up. Reads no index.
bool query_plan_notes(const query_node &tree, const query_setting &setting,
                      std::vector<std::string> &notes);
