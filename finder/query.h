// A typed query made into look-up terms as wordcat would index its words:
// each word cut into the pieces the scanner makes of it, and the pieces
// wordcat never indexes (too short, noise words) left out, each with a
// note that says why; and the note for a word no document holds. wordfind
// prints the notes on its error stream, quarry shows them in its status
// row.
//
// No process-wide state.
#pragma once

#include "finder/lookup.h"

#include <string>
#include <vector>

// The noise-word file that stands beside an index read from DIR ("" or "."
// for here): DIR/noise.wds.
std::string query_noise_path(const std::string &dir);

// The noise words of the file at PATH as wordcat reads them: its first 200
// words, separated by white space. Empty when there is no such regular
// file.
std::vector<std::string> query_noise_words(const std::string &path);

// The words of a query typed into a field: TEXT cut at blanks. With
// OPEN_END the last word is still being typed and stands for every word it
// begins: a '*' is put after it, as WORD* on wordfind's command line, when
// it ends in a word character (a letter, a digit, '_' or '!'). A word that
// ends in any other byte is taken as it is: the piece before a stray
// punctuation mark or quote is a whole word, and a mark alone gives no
// piece, never a prefix that matches every word.
std::vector<std::string> query_field_words(const std::string &text, bool open_end);

// The terms of the TYPED words: every word cut as wordcat cuts text, its
// pieces that wordcat would never index left out, with a note for each
// (and for a word that gives no piece at all) appended to NOTES. NOISE and
// NOISE_PATH are the noise words beside the index and where they were read.
std::vector<lookup_term> query_terms(const std::vector<std::string> &typed,
                                     const std::vector<std::string> &noise,
                                     const std::string &noise_path,
                                     std::vector<std::string> &notes);

// The note for a query piece that no document holds (lookup_result::unheld).
std::string query_unheld_note(const std::string &piece);
