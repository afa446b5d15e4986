// Command line and run driver of wordcat: banner, usage text, separator
// decoding, the read buffer, the derived output names, the indexing pass, the
// merge passes and the final document count.
//
// Files: none of its own; the derived names are the merge log and the
// alphabetic and binary index of index_names_of (format/index_format.h),
// and the run lists "log.%03d" of the pass number. State: the decoded
// marker and the read buffer live in g_build (build_state.h); the driver
// keeps nothing else between calls.
//
// Exit statuses: 0 after a completed run (and after --help, --version), 1
// after every fatal error or refusal, 2 after the usage text or a separator
// argument that is too long.
//
// The floors of the whole kit, and which floor includes which, are drawn
// once, in README.md's "Layout".
// Within the indexer, from the bottom: line_order, text_format; console,
// journal, reports; build_state, line_reader, index_files, folder_lock,
// noise, titles; scanner; splitter, index_writer; merge, indexing_pass;
// preflight, build_end; driver.
#pragma once

#include <cstdint>
#include <string>

constexpr int WORDCAT_EXIT_DONE = 0;
constexpr int WORDCAT_EXIT_FAILED = 1;
constexpr int WORDCAT_EXIT_USAGE = 2;

// Longest separator argument taken (a longer marker could never equal a
// word of at most 19 characters).
constexpr int SEPARATOR_MAX = 19;

// Program entry: wordcat [-q|--quiet] [--progress] [--] LIST MARKER NAME.
// Options stand before the three arguments (the first argument or "--"
// ends them). Prints the banner (not with -q); with other than three
// arguments, or an unknown option (named on standard error), the usage text
// (status 2). "--help" prints the help text with the options, "--version"
// the line "wordcat " QUARRY_VERSION; both return 0. Otherwise sets the
// console level and the progress line (console.h), runs the build and
// returns 0 once it is complete, 1 when the read buffer cannot be had; fatal
// errors end the process with status 1, and so does a want of memory on
// this thread. SIGXFSZ is ignored: a write past a file-size limit fails
// with the file's own report.
int wordcat_main(int argc, char **argv);

// Runs one build over LIST_NAME with the separator argument SEPARATOR and
// the index name INDEX_NAME (any length). Refuses a SEPARATOR of more than
// SEPARATOR_MAX characters with a console line before anything is written
// (process ends, status 2); then, still before anything is written, a build
// while another runs in the working directory (lock_working_directory), a
// source list, listed file or noise file that is one of the files the
// build writes or deletes (refuse_overwritten_inputs), a name to be written
// that is a link, a pipe or a device (refuse_unsafe_outputs), all with
// status 1; then a SEPARATOR that begins with a double quote with report 21
// and an out-of-range code with report 7 (status 1); then every failure
// check_build_inputs finds. Only then does it write: the stale temporaries
// and runs of a killed build are removed, the index files are written under
// temporary names and installed together once the run is complete
// (index_files.h). Returns 1 when the run is complete, 0 when the read
// buffer cannot be had.
int16_t run_indexer(const char *list_name, const char *separator, const char *index_name);

enum class separator_status {
  ok,            // MARKER holds the decoded marker
  quoted,        // the argument begins with '"': report 21
  out_of_range,  // a backslash code outside 33..255 and not 0, or a plain
                 // argument holding a blank or control byte: report 7
};

// Decodes the separator argument ARGUMENT into MARKER.
// Backslash form (ARGUMENT begins with '\\'): after every backslash a
// decimal code, read as strtol reads it (leading white space, optional sign,
// digits; none gives 0), clamped to the 32-bit range and then taken as a
// signed 16-bit value. 0 ends the marker; 33..255 adds one byte; anything
// else is out of range. Text between the digits and the next backslash is
// ignored. Plain form (any other first byte): the argument as it stands;
// it may not hold a byte below 33 (blank, TAB, line feed, ...), which would
// end up inside a word line.
// MARKER is left empty unless the result is ok.
separator_status decode_separator(const char *argument, std::string &marker);

// The extension of the run files that merge pass PASS (0, 1, ...) writes:
// 'B' + PASS three times ("BBB", "CCC", ...). REQUIRES: 0 <= PASS <= 24.
std::string pass_letters(int pass);
