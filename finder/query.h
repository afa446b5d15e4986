// The query as wordfind and quarry take it, the one entry both use: the
// noise words beside the index, the field's words, the query read
// (query_parse.h) and answered over one index (query_eval.h), its words
// made into look-up terms with their notes (query_words.h); and the note
// for a part no document holds. wordfind prints the notes on its error
// stream, quarry shows them in its status row.
//
// No process-wide state.
#pragma once

#include "finder/lookup.h"
#include "finder/query_eval.h"
#include "finder/query_parse.h"
#include "finder/query_words.h"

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

// The note for a query piece that no document holds (lookup_result::unheld).
std::string query_unheld_note(const std::string &piece);

// The notes for TREE's words that wordcat never indexes (left out, as
// query_terms notes them), appended to NOTES, without reading an index:
// false when nothing of the query is left to look up.
bool query_check(const query_node &tree, const query_setting &setting,
                 std::vector<std::string> &notes);

// Answers TREE (query_parse) over INDEX as query_evaluate does, a word
// also finding the dotted words it is a part of when the index has its
// dotted-parts file. Throws index_error on damage, lookup_stopped when
// SETTING.stop says so.
query_answer query_look_up(index_set &index, const query_node &tree, query_setting setting);
