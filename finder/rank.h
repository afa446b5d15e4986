// Relevance order of the documents a look-up found: BM25 over the hit
// counts, each matched index entry weighted by how rare it is among all
// documents, with each document's size taken from the positions of the
// document starts the index holds (lookup_document_sizes; a document whose
// end the index does not show counts as one of average size). Equal scores
// keep document order.
//
// No process-wide state.
#pragma once

#include "finder/lookup.h"

#include <cstdint>
#include <vector>

// BM25's two constants: how fast extra hits stop counting, and how much a
// document's size weighs.
constexpr double RANK_K1 = 1.2;
constexpr double RANK_B = 0.75;

// What BM25 is given for one document.
struct rank_input {
  std::vector<uint32_t> counts;  // hits per matched entry (index as in lookup_result::words)
  double size = 0;               // the document's size in bytes; 0 or less: not known
};

// The BM25 score of each of DOCUMENTS, given per entry the number of
// documents holding it (WORD_DOCUMENTS) and the number of documents in the
// index (TOTAL, at least each of WORD_DOCUMENTS). Documents of unknown size
// count as of the average size of the others (of any size when none is
// known).
std::vector<double> rank_bm25(const std::vector<rank_input> &documents,
                              const std::vector<uint32_t> &word_documents, int64_t total);

// The indices 0..SCORES.size()-1 in descending order of score, equal
// scores in ascending index order.
std::vector<uint32_t> rank_order(const std::vector<double> &scores);

// The scores of RESULT's documents (in RESULT's order): sizes from the
// document-start entries of INDEX, the number of documents from its title
// records. Throws index_error on damage.
std::vector<double> rank_scores(index_set &index, const lookup_result &result);

// The same from what the index tells: SIZES (per document of RESULT, in its
// order: lookup_document_sizes, -1 when not known) and TOTAL, the number of
// documents the entries' frequencies (RESULT's word_documents) are out of.
std::vector<double> rank_scores_sized(const lookup_result &result,
                                      const std::vector<int64_t> &sizes, int64_t total);
