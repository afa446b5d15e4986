// The JSON form of wordfind's listing (--json): one JSON object per
// document found, one to a line (JSON Lines), in the order of the listing:
//   {"number":N,"file":PATH,"hits":N,"title":TEXT}
// with "score" (the relevance score) after "title" when SCORES are given,
// and with the line option "lines" last: per hit
//   {"line":N,"column":N,"position":N,"word":WORD,"text":LINE}
// as the line form has them (report.h). "file" is null when the table
// names no file; "line" and "column" are null when the line is not known
// ("?" in the line form), "text" when the text cannot be read. Bytes that are not UTF-8 in a path, a
// title or a line become U+FFFD; on a terminal every character outside
// ASCII is written as a \u escape.
//
// Written with nlohmann-json; writes nothing but the two streams given.
#pragma once

#include "finder/lookup.h"
#include "finder/report.h"

#include <cstdio>
#include <vector>

// Prints RESULT to OUT in the JSON form; SCORES, when not empty, hold one
// relevance score per document of RESULT, in its order. Notes on ERR what
// the line form notes there. Write errors show in OUT's error flag.
void report_print_json(std::FILE *out, std::FILE *err, const lookup_result &result,
                       const report_options &options, const std::vector<double> &scores);

// The same for PART, a part of a listing printed through LISTING (made over
// the whole result with OPTIONS), without scores.
void report_print_json(std::FILE *out, std::FILE *err, const lookup_result &part,
                       const report_options &options, report_listing &listing);
