// Keeping only the documents whose text file's path matches a pattern:
// wordfind's --path GLOB and the path:GLOB words of quarry's field.
//
// A pattern is matched with fnmatch(3) without flags against the path as
// listed to wordcat (the table's path, whatever folder the index is read
// from): '*' and '?' match '/' and a leading dot too, so "*.md" is every
// path that ends in ".md" and "docs/*" everything under docs/ of a list of
// relative paths. A document is kept when any of the patterns matches.
//
// No process-wide state.
#pragma once

#include "finder/lookup.h"

#include <string>
#include <string_view>
#include <vector>

// What begins a word of quarry's field that is a path pattern.
constexpr char PATH_FILTER_WORD[] = "path:";

// Whether PATH matches one of GLOBS (true when there are none).
bool path_filter_matches(const std::vector<std::string> &globs, std::string_view path);

// Takes the path words ("path:GLOB") out of WORDS, in place, and returns
// their patterns; a word "path:" alone is dropped and gives none.
std::vector<std::string> path_filter_take(std::vector<std::string> &words);

// Keeps those of DOCUMENTS (named by the look-up: lookup_naming::all)
// whose file matches one of GLOBS; a document the table names no file for
// is dropped. Nothing changes when GLOBS is empty.
void path_filter_documents(const std::vector<std::string> &globs,
                           std::vector<lookup_document> &documents);
