// The file column of quarry's list: each document's path relative to the
// folder its index's list of files was made in, shortened from the left
// when it does not fit.
//
// State: none.
#pragma once

#include "finder/index_files.h"
#include "finder/set_search.h"

#include <string>

// The leading folder every file of INDEX's table lies in, with its
// closing '/' ("" when the paths share none: relative names of the index's
// own folder, or files from folders that part at the root). Reads the
// table once, keeping nothing but the answer. Throws index_error on a
// damaged table line.
std::string quarry_list_folder(index_set &index);

// The same for a set: the leading folder of the paths of all its members'
// tables, as seen from the set's folder.
std::string quarry_set_list_folder(set_search &set);

// PATH without the leading FOLDER (PATH itself when it does not begin
// with it).
std::string quarry_relative_path(const std::string &path, const std::string &folder);

// What a column of WIDTH cells shows of PATH: PATH when it fits, else its
// end after ELLIPSIS (a cell for each of its bytes), from a '/' when one
// lies among the first quarter of the column's characters kept. The
// list's ellipsis is the byte QUARRY_ELLIPSIS, which the drawing turns
// into the glyph "…"; a border, which holds bytes only, takes "...".
constexpr char QUARRY_ELLIPSIS = '\x01';
std::string quarry_fitted_path(const std::string &path, int width,
                               const std::string &ellipsis = std::string(1, QUARRY_ELLIPSIS));
