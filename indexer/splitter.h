// Document splitting: hackfile turns one text file into sorted, checked run
// files "%08x.%s" and appends one run-list line per run to the run list.
#pragma once

#include <cstdint>
#include <cstdio>

// Word lines per run.
constexpr int RUN_LINES = 7500;
// Room of one word line, terminator included.
constexpr int WORD_LINE_SIZE = 32;

// Splits FILE_NAME into documents and runs. RESERVED is 0, PASS_LETTERS the
// run-file extension ("AAA"), RUN_LIST the open first run list, OUT_DIR the
// run-file directory ("DEFAULT_DIR" = current), INDEX_NAME names the title
// file. Every failure ends the process.
void hackfile(const char *file_name, int32_t reserved, const char *pass_letters, FILE *run_list,
              const char *out_dir, const char *index_name);

// Sorts LINES[FIRST..LAST] ascending by unsigned byte-wise comparison.
void sort_lines(char **lines, int16_t first, int16_t last);

// Back to program start: run counter 0, separator entry still to be made.
void splitter_reset();
