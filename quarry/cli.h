// The quarry command line: options, the usage and version texts, the index
// opened (and checked as wordfind checks it) before the screen is taken,
// and the exit status.
//
//   quarry [-d DIR] NAME [WORD...]
//
// A missing or damaged index gives wordfind's message and status 2 before
// the terminal is touched; so does one found damaged while the screen is
// up, after the screen has been given back.
#pragma once

#include "quarry_version.h"

#include <cstdio>
#include <string>
#include <vector>

constexpr int QUARRY_EXIT_DONE = 0;     // the screen ended with Esc or q
constexpr int QUARRY_EXIT_TERMINAL = 1; // no terminal, or one smaller than 80x25
constexpr int QUARRY_EXIT_TROUBLE = 2;  // usage error, missing or damaged index

constexpr const char QUARRY_VERSION_TEXT[] = "quarry " QUARRY_VERSION;

// What the command line asks for.
struct quarry_options {
  std::string dir;                 // -d
  std::string name;                // NAME
  std::vector<std::string> words;  // WORD...
};

enum class quarry_parse { run, help, version, usage_error };

// Parses ARGS (without the program name) into OPTIONS; on a usage error
// MESSAGE says what is wrong.
quarry_parse quarry_parse_args(const std::vector<std::string> &args, quarry_options &options,
                               std::string &message);

// Prints the usage text (--help) to OUT.
void quarry_print_help(std::FILE *out);

// Program entry.
int quarry_main(int argc, char **argv);
