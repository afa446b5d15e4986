// The files a finished index is read from (index_names_of of
// format/index_format.h: table and section file of the base name; titles,
// merge log, alphabetic and binary index of the whole name), written
// under temporary names beside their own ("IDX.ALP.tmp" for "IDX.ALP") and
// put in place together once the build is complete: until then the index
// of an earlier build stays whole, and a build that fails or is killed
// leaves it as it was.
//
// Installing: the install mark "%s.tmp" of the index name is created, the
// temporaries are renamed over their final names, the mark is removed. The
// renames are made by a short-lived process of their own that ignores the
// signals that end a program: once begun, an install is completed even if
// the build is killed. The mark is made locked, and the installer holds its
// lock while it renames, so that readers wait for the renames to end and
// tell a mark of a killed install (not locked) from a live one
// (format/install_mark.h). The next build under the same name completes an
// install that the mark shows to be unfinished (the installer too was
// killed), then removes whatever temporaries a killed build left.
// The journal and the error log name every file by its final name.
//
// Only while staging is on (the driver's build) are temporary names used;
// otherwise every file is written under its own name (the modules' tests).
//
// State: one file-scope record: staging on or off and the index name; the
// temporaries this build created are held by build_files.h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Final names of the index files of a build under INDEX_NAME, in the order
// in which they are installed.
std::vector<std::string> index_file_names(const char *index_name);

// Every name a build under INDEX_NAME may write an index file under: the
// final names, their temporaries and the install mark.
std::vector<std::string> index_file_names_staged(const char *index_name);

// The temporary name FINAL_NAME is written under: FINAL_NAME and ".tmp".
std::string temporary_name(const std::string &final_name);

// The install mark of INDEX_NAME.
std::string install_mark_name(const char *index_name);

// Turns staging on for a build under INDEX_NAME: first completes an install
// a killed build left unfinished (its mark is there), then removes what an
// earlier build left (remove_files_left: the temporaries, the install mark,
// the run files and run lists), and sees to it that a failing build removes
// its own (on_indexer_fail, remove_build_files).
void begin_staging(const char *index_name);

// Opens the index file FINAL_NAME for writing through fopenlog_as: under
// its temporary name while staging is on, journalled as FINAL_NAME.
// nullptr when it cannot be opened.
FILE *open_index_file(const std::string &final_name, const char *mode, const char *role,
                      const char *label);

// open_index_file without the journal entry (open_regular_stream's rules):
// for a file whose open is journalled later, in the order of the build.
FILE *open_index_file_unjournalled(const std::string &final_name, const char *mode);

// Puts every temporary this build wrote in place of its final name (see
// above). A rename that fails ends the build with a console line naming the
// file, status 1. Does nothing while staging is off.
void install_index_files();

// True once install_index_files has started the installer (the temporaries
// are the install's from then on). Async-signal-safe.
bool index_install_begun();

// Back to program start: staging off, nothing noted. For tests.
void index_files_reset();
