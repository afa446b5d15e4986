// The indexing pass: reads the source list, test-opens every listed file,
// writes the table file "%s.tbl" and section file "%s.sec" of the base name,
// and hands each file to hackfile. Also split_path, strip_newline and
// count_file_lines, which other modules use.
#pragma once

#include <cstdint>
#include <string>

// Runs the pass over LIST_NAME; RUN_LIST_NAME is created ("log.000"),
// RUN_DIR and EXTENSION are passed to hackfile. Fatal errors end the process.
void process_file_list(const char *list_name, const char *run_list_name, const char *run_dir,
                       const char *extension, const char *index_name);

// The index name cut after its eighth character, then before its first
// character that is not a letter, digit or '_'.
std::string table_base_name(const char *index_name);

// Splits PATH into drive ("C:" or "DEFAULT"), directory (up to the last
// backslash, or "DEFAULT") and file-name part. Only '\\' separates
// directories.
void split_path(const char *path, std::string &drive, std::string &directory, std::string &name);

// Cuts TEXT at its first CR, then at its first LF, in place.
void strip_newline(char *text);

// Number of lines of FILE_NAME (a last line without LF counts); whole lines of
// any length count once. A file that cannot be opened ends the process.
int32_t count_file_lines(const char *file_name);
