// The dotted-parts file of a finished index (format/dotted_parts.h),
// written from its alphabetic index once the final merge has written it,
// under a temporary name that is installed with the other index files.
// Neither the journal nor the error log records it: their records are
// those of the index files alone.
//
// No state of its own.
#pragma once

// Writes INDEX_NAME's dotted-parts file from its alphabetic index. A file
// that cannot be read or written ends the build with a console line
// naming it, status 1.
void write_dotted_parts(const char *index_name);
