// Query words made into look-up terms as wordcat would index them: each
// word cut into the pieces the scanner makes of it, and the pieces wordcat
// never indexes (too short, noise words) left out, each with a note that
// says why. Below the query's evaluation (query_eval.h) and its entry
// (query.h).
//
// No process-wide state.
#pragma once

#include "finder/lookup.h"

#include <string>
#include <vector>

// Whether wordcat may index PIECE (a prefix always may), or why it never
// does.
enum class query_piece_rule { indexed, too_short, noise };
query_piece_rule query_piece_rule_of(const lookup_query &piece,
                                     const std::vector<std::string> &noise);

// The terms of the TYPED words: every word cut as wordcat cuts text, its
// pieces that wordcat would never index left out, with a note for each
// (and for a word that gives no piece at all) appended to NOTES. A word
// cut after WORD_CUT_SPLIT characters is named with the part kept
// ('internationalization' is kept as 'INTERNATIONALIZATI'); a short rest
// of it is left out without a note of its own. NOISE and
// NOISE_PATH are the noise words beside the index and where they were read.
std::vector<lookup_term> query_terms(const std::vector<std::string> &typed,
                                     const std::vector<std::string> &noise,
                                     const std::string &noise_path,
                                     std::vector<std::string> &notes);

