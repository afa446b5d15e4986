// browse's command line: the options, taken first from the BROWSE
// environment variable and then from the arguments, and the file.
//
//   browse [OPTION]... [FILE]
//     +N        line N at the top of the first page
//     -p TEXT   open at the first hit of TEXT (from line N with +N)
//     -u        UTF-8 text shown as characters
//     -t [N]    tabs to stops every N columns (8 when N is not given)
//     -a        every line of the file, past 15,000
//     -         read standard input; also without FILE when it is not a terminal
//     --        ends the options
//     --help, --version
//
// Options come before the file; the first word that is not an option is the
// file, and words after it are ignored (as every argument after the first
// always was). One-letter options may be joined (-ua, -t4, -pTEXT). With
// none of the options the browse is the one of `browse FILE`.
//
// State kept here: none; browse_parse_options fills the caller's structure.
#pragma once

#include <string>

constexpr int BROWSE_DEFAULT_TAB = 8;
constexpr int BROWSE_MAX_TAB = 64;

enum browse_request {
  REQUEST_BROWSE,       // browse the file (or standard input)
  REQUEST_HELP,         // --help
  REQUEST_VERSION,      // --version
  REQUEST_NO_ARGUMENT,  // no file, standard input a terminal: "Not enough args supplied"
  REQUEST_BAD_OPTION,   // an option that is wrong: `error` says which
};

struct browse_options {
  browse_request request = REQUEST_BROWSE;
  int start_line = 0;      // +N: 0 when not given
  bool has_pattern = false;
  std::string pattern;     // -p TEXT
  bool utf8 = false;       // -u
  int tab_width = 0;       // -t: 0 when not given
  bool all_lines = false;  // -a
  bool from_stdin = false; // -, or no file with standard input not a terminal
  std::string file;        // the file (empty with from_stdin)
  std::string error;       // for REQUEST_BAD_OPTION: the message, without the program's name
};

// Parses ENVIRONMENT (the BROWSE variable's value, nullptr when unset:
// words separated by blanks, options only) and then ARGV[1..ARGC-1].
// STDIN_IS_TERMINAL decides what no file means.
browse_options browse_parse_options(const char *environment, int argc, char **argv,
                                    bool stdin_is_terminal);
