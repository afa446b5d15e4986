// The wordfind command line: options, usage and version texts, and the
// exit status.
//
//   wordfind [-o] [-r] [-n|-b|-c] [-d DIR] NAME WORD...
//
// Options (read with getopt_long) stand before NAME, the first operand;
// every argument after it is part of the query (finder/query_parse.h), so
// a word there may begin with '-'. Short ones may be run together ("-on",
// "-dDIR"). Further options: -l,
// --json, --vimgrep and --path GLOB (repeatable). -c wins over -l, -l
// over --vimgrep, --vimgrep over --json, --json over -b, -b over -n (which
// --json takes for its lines).
// Reads the index files of NAME (in DIR, else here) and the listed text
// files for the titles, -n and -b; writes only to the two streams given.
// No process-wide state beyond getopt's own, which every call starts
// afresh, and the locale the program entry takes.
#pragma once

#include "quarry_version.h"

#include <cstdio>
#include <string>
#include <vector>

constexpr int WORDFIND_EXIT_FOUND = 0;    // at least one document listed
constexpr int WORDFIND_EXIT_NONE = 1;     // the look-up found nothing
constexpr int WORDFIND_EXIT_TROUBLE = 2;  // usage error, missing or damaged file

constexpr const char WORDFIND_VERSION[] = "wordfind " QUARRY_VERSION;

// Runs wordfind with ARGS (the arguments after the program name), printing
// the listing and "--help"/"--version" texts to OUT and messages to ERR.
// Returns the exit status: WORDFIND_EXIT_FOUND, WORDFIND_EXIT_NONE, or
// WORDFIND_EXIT_TROUBLE after a usage error (message and usage line on
// ERR) or an index file that is missing or damaged (one message naming it).
// "--help" and "--version" print their text and return 0, or
// WORDFIND_EXIT_TROUBLE with a message on ERR when OUT refuses it. When OUT
// (or ERR) is a terminal, control bytes of what is printed there are shown
// escaped (report_visible), in UTF-8 when the locale's character set is.
// With ENVIRONMENT_LOCALE the character set is first taken from the
// environment's locale (setlocale(LC_CTYPE, ""), process-wide), but only
// when it counts: OUT or ERR is a terminal, or --path patterns are given.
int wordfind_run(const std::vector<std::string> &args, std::FILE *out, std::FILE *err,
                 bool environment_locale = false);

// Program entry: runs wordfind_run over ARGV[1..ARGC-1] with standard
// output and standard error, the character set taken from the
// environment's locale where it counts, then closes standard output: a
// failed close is status WORDFIND_EXIT_TROUBLE too.
int wordfind_main(int argc, char **argv);
