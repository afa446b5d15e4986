// Command line and run driver of wordcat: banner, usage text, separator
// decoding, the read buffer, the derived output names, the indexing pass, the
// merge passes and the final document count.
#pragma once

#include <cstdint>

// Program entry. Returns the exit status: 2 after the usage text, 0 after a
// completed run; fatal errors end the process with status 1.
int wordcat_main(int argc, char **argv);

// Runs one build. Returns 1 when the run is complete, 0 when the read buffer
// cannot be had.
int16_t run_indexer(const char *list_name, const char *separator, const char *index_name);
