// The dotted words a query piece is a part of, from the index's
// dotted-parts file (format/dotted_parts.h): PYTHON finds PYTHON.ORG,
// KERNEL finds VGER.KERNEL.ORG. A binary search over the file's sorted
// lines, as over the alphabetic index.
//
// No process-wide state.
#pragma once

#include "finder/index_files.h"
#include "finder/lookup.h"

#include <string>
#include <vector>

// The index has a dotted-parts file (one built before them has none:
// there dotted words are found whole only).
bool dotted_parts_known(const index_set &index);

// The note for an index without one.
std::string dotted_parts_missing_note(const index_set &index);

// The dotted entries PIECE is a part of (a prefix: every part beginning
// with it), each once, in index order; none without the file. Throws
// index_error when the file turns out damaged.
std::vector<std::string> dotted_entries(index_set &index, const lookup_query &piece);
