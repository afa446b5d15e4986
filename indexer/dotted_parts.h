// The dotted-parts file of a finished index (format/dotted_parts.h),
// written from its alphabetic index once the final merge has written it,
// under a temporary name that is installed with the other index files.
// Neither the journal nor the error log records it: their records are
// those of the index files alone.
//
// No state of its own.
#pragma once

#include <cstddef>

// The bytes the lines being sorted hold at a time (the entries they are
// parts of and their places), whatever the size of the index; beside them
// the step holds its counts and each worker's blocks of the files.
constexpr size_t DOTTED_PARTS_HELD = 6 << 20;

// How a dotted-parts file was made: the groups of lines gathered one after
// the other, and the most bytes of the lines their buckets were counted by.
struct dotted_parts_shape {
  size_t groups = 0;
  size_t deepest = 0;
};

// Writes INDEX_NAME's dotted-parts file from its alphabetic index. A file
// that cannot be read or written ends the build with a console line
// naming it, status 1.
void write_dotted_parts(const char *index_name);

// The same, holding about HELD bytes of lines at a time (one bucket of
// lines alike up to the whole line may hold more); SHAPE, when not null,
// takes how it went.
void write_dotted_parts(const char *index_name, size_t held, dotted_parts_shape *shape);
