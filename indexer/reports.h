// The console reports of the index builder, in one table: every numbered
// report (its code and first text, as report_error prints and logs it) and
// every console line the builder prints on its own (a printf format), and
// the helpers that report and end the build.
//
// Numbered reports end with a trailing number in the error log: FATAL_NUMBER
// for the errors that end the build, COUNT_NUMBER for the two counts,
// NOTE_NUMBER for the run note. Texts are kept byte for byte, leading line
// feeds and trailing blanks included.
//
// Floor: over journal.h (report_error, indexer_fail) and text_format.h;
// every module of the builder reports through this table. No state.
#pragma once

#include "indexer/text_format.h"

#include <cstdint>
#include <exception>
#include <string>

constexpr int16_t FATAL_NUMBER = 100;  // trailing number of every error report
constexpr int16_t COUNT_NUMBER = 102;  // of the file and document counts
constexpr int16_t NOTE_NUMBER = 103;   // of the run note

// A numbered report: its code and the text report_error gets as MESSAGE
// (a printf format where the text takes a value).
struct numbered_report {
  int16_t code;
  const char *text;
};

namespace reports {

// ---- numbered reports, by code --------------------------------------------
inline constexpr numbered_report TABLE_FILE = {1, "can't open TBL file "};
inline constexpr numbered_report SECTION_FILE = {2, "can't open SEC file "};
inline constexpr numbered_report RUN_LIST_FILE = {3, "can't open LOGFILE file "};
inline constexpr numbered_report SOURCE_LIST = {4, "can't open list_of_files_file "};
inline constexpr numbered_report LISTED_FILE = {5, "can't open textfile "};
inline constexpr numbered_report MARKER_OUT_OF_RANGE = {
    7, "Out of Range Character in Document Separator Parameter "};
inline constexpr numbered_report LINE_MEMORY = {8, "malloc error in hackfile() "};
inline constexpr numbered_report BAD_FILE_NAME = {9, "bad filename in hackfile"};
inline constexpr numbered_report BAD_SORT = {10, "invalid sort in hackfile "};
inline constexpr numbered_report GROUP_CHECKSUM = {11, ""};  // the run's name is the text
inline constexpr numbered_report RUN_WRITE = {20, "fprintf error in hackfile"};
inline constexpr numbered_report QUOTED_MARKER = {21, "DON'T quote document_separator_marker"};
inline constexpr numbered_report FILE_COUNT = {23, "%d file(s) to be indexed"};
inline constexpr numbered_report REFERENCE_MEMORY = {24, "can't allocate array memory in hackfile()"};
inline constexpr numbered_report RUN_DIRECTORY = {
    25, "outfile_directory string must end with a backslash"};
inline constexpr numbered_report TEXT_FILE = {26, "can't open textfile "};
inline constexpr numbered_report SORT_CHECKSUM = {28, "SORT ERROR  filename = %s\n%s"};
inline constexpr numbered_report RUN_LIST_WRITE = {29, "No output to logfile in hackfile()"};
inline constexpr numbered_report DOCUMENT_COUNT = {100, "%ld documents encountered"};
inline constexpr numbered_report RUN_NOTE = {101, "output to file %s"};

// ---- console lines ----------------------------------------------------------
// Refusals before anything is written.
inline constexpr char MARKER_TOO_LONG[] =
    "\n ERROR -- doc_sep_marker has more than %d characters: no word could match it";
inline constexpr char INPUT_WRITTEN[] =
    "\n ERROR -- the %s %s is %s, which this run writes or deletes: nothing is done";
inline constexpr char UNSAFE_OUTPUT[] = "\n ERROR -- the output file %s is %s: nothing is done";
inline constexpr char INDEX_NAME_FOLDER[] =
    "\n ERROR -- the index name %s holds a '/' (the index is made in the current folder): nothing "
    "is done";
inline constexpr char FOLDER_BUSY[] =
    "\n ERROR -- another wordcat is building in this folder: nothing is done";
inline constexpr char NO_READ_BUFFER[] = "\n not enough memory to run indexer";
// Progress.
inline constexpr char TESTING_FILE[] = "\nTesting file number: %d";
inline constexpr char FILES_CHECKED[] = "\n%d file(s) to be indexed    ";
inline constexpr char MERGE_GROUP[] = "\r\nMERGE  lines_out=%06ld  checksum=%.15g  outfile=%s";
// Limits.
inline constexpr char TOO_MANY_DOCUMENTS[] =
    "\n ERROR -- more than %ld documents: the index cannot number them";
inline constexpr char TOO_MANY_RUNS[] = "\n ERROR -- more than %ld run files: their names would repeat";
inline constexpr char TOO_MANY_MERGE_RUNS[] =
    "\n ERROR -- more than %ld run files in a merge pass: their names would repeat";
// Files that cannot be opened, created, read or written.
inline constexpr char NOISE_FILE[] = "\n ERROR -- cant open file %s";
inline constexpr char TITLE_FILE[] = "\n ERROR -- can't open title file %s";
inline constexpr char TITLES_INCOMPLETE[] = "\n ERROR -- title file %s is incomplete";
inline constexpr char TITLE_SHORT[] = "\nlow count of chars_written\n";
inline constexpr char TITLE_SHORT_AT[] = "\ntext_input=%ld out offset=%ld";
inline constexpr char RUN_CREATE[] = "\n ERROR -- can't create run file %s";
inline constexpr char TEXT_UNREADABLE[] = "\n ERROR -- can't read textfile %s to its end";
inline constexpr char BAD_FILE_NAME_LINE[] = "\nerror -- bad filename\n";
inline constexpr char RECORDS_WRITE[] = "\n ERROR writing to %s file %s";
inline constexpr char SOURCE_COPY_READ[] =
    "\n ERROR -- can't read the entries of %s back from their temporary file";
inline constexpr char COUNT_LINES_OPEN[] = "\n can't open file %s for count_file_lines";
inline constexpr char RUN_OPEN[] = "\n ERROR -- can't open file=%s in merge";
inline constexpr char INPUT_LOG_OPEN[] = "\n FILE ERROR 7 -- can't open input log file=%s";
inline constexpr char OUTPUT_LOG_OPEN[] = "\n FILE ERROR 8 -- can't open output log file=%s";
inline constexpr char MERGE_MODE[] = "\n ERROR in merge_files -- Mode not selected ";
inline constexpr char LOG_WRITE[] = "\n ERROR printing to log file";
inline constexpr char CHECKSUMS_DIFFER[] = "\n input checksum =%.15f  output checksum=%.15f";
inline constexpr char RUN_FILE_WRITE[] = "\n ERROR writing to run file %s";
inline constexpr char BAD_INDEX_NAME[] = "\n BAD INDEX FILE NAME";
inline constexpr char ALPHA_OPEN[] = "\nFILE ERROR 9 -- can't open alpha index file %s";
inline constexpr char BINARY_OPEN[] = "\nFILE ERROR 10 -- can't open binary index file %s";
inline constexpr char ALPHA_WRITE[] = "\n ERROR printing to alpha_index_file";
inline constexpr char BINARY_WRITE[] = "\n ERROR writing to binary_index_file";
inline constexpr char INDEX_MEMORY[] = "\n ERROR -- no memory for the index";
inline constexpr char INDEX_MODE[] = "\n BAD MODE int output_to_index";
inline constexpr char INSTALL_MARK[] = "\n ERROR -- can't create %s";
// The dotted-parts file, made from the finished alphabetic index.
inline constexpr char DOTTED_READ[] = "\n ERROR -- can't read %s back for its dotted words";
inline constexpr char DOTTED_WRITE[] = "\n ERROR -- can't write the dotted-parts file %s";
inline constexpr char INSTALL_RENAME[] = "\n ERROR -- can't put %s in place of %s";
inline constexpr char JOURNAL_OPEN[] = "\n ERROR fopenlog file not open";
inline constexpr char JOURNAL_MEMORY[] = "\n ERROR -- no memory for a journal entry";
inline constexpr char LINE_BUFFER_MEMORY[] = "\n ERROR -- no memory for a line buffer";
// A failure with no line of its own: memory that cannot be had (the
// workers' or the build's), or what else a worker met.
inline constexpr char OUT_OF_MEMORY[] = "\n ERROR -- not enough memory to go on with the build";
inline constexpr char BUILD_FAULT[] = "\n ERROR -- %s: the build cannot go on";
// Limits known before anything is written: what follows the limit's line.
inline constexpr char SPLIT_THE_LIST[] =
    "\n the list names %d files, and every file is one document at least: split it into"
    " lists of at most %ld files, each indexed on its own";

}  // namespace reports

// Prints REPORT with SECOND and THIRD through report_error (trailing number
// FATAL_NUMBER) and ends the build (status 1).
[[noreturn]] void fail_report(const numbered_report &report, const char *second = "",
                              const char *third = "");

// Prints TEXT as it stands and ends the build (status 1).
[[noreturn]] void fail_console_text(const std::string &text);

// On a worker thread, which never prints, logs or ends the process, both
// throw the failure instead, as this: the worker's pass carries it to the
// build's own thread, which ends the build with it (fail_with_fault).
struct worker_failure {
  bool numbered;          // fail_report's, else fail_console_text's
  int16_t code;           // the report's code (numbered)
  std::string text;       // the report's first text, or the console text
  std::string second;     // the report's second and third texts (numbered)
  std::string third;
};

// Ends the build (on its own thread) with what FAULT, caught on a worker or
// on this thread, holds: a worker_failure as it was met, a want of memory
// with OUT_OF_MEMORY, anything else with BUILD_FAULT.
[[noreturn]] void fail_with_fault(std::exception_ptr fault);

// Prints the console line FORMAT (of the table above) with ARGS and ends
// the build (status 1).
template <typename... Args>
[[noreturn]] void fail_console(const char *format, Args... args) {
  if constexpr (sizeof...(Args) == 0) {
    fail_console_text(format);
  } else {
    fail_console_text(format_text(format, args...));
  }
}
