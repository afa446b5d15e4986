// wordcat --update: builds, or brings up to date, the index set NAME
// (NAME.set/, set/layout.h) from the files LIST names.
//
// The list names one path per line, the whole line (CR LF or LF); a list
// holding a NUL byte names one path per NUL-ended piece (find -print0),
// where a path may hold a line end. Paths with a blank, a control
// character or a line end cannot stand in a member's list, nor a path
// beginning with "./": they are counted, the first few named, and left
// out. A path listed twice is taken once; one that stat does not find, or
// that is no regular file, is left out as well (a file of the set that
// vanishes counts as removed).
//
// The update (set/update/plan.h decides what it does):
//   1. refuses a name with a '/', a plain index NAME here (NAME.ALP), a
//      missing noise.wds, a second update of the set (update.lock), a
//      damaged or locked catalogue: a console line, status 1, nothing
//      changed;
//   2. removes what a killed update left (member folders the catalogue
//      does not name), holding the readers' lock exclusively;
//   3. builds every new member in its own folder by running this program
//      (PROGRAM) there, several at once within the worker count, each
//      with its console in member.out; a member whose build refuses more
//      documents than one index numbers is split in two and built again,
//      a single such file is refused (named) and the rest indexed; a
//      member whose build misses a listed file that has vanished is built
//      again without it; any other failure (a full disk) ends the update
//      with the set as it was;
//   4. commits the catalogue in one transaction: the new members become
//      part of the set, dead documents are marked;
//   5. only then removes the replaced members, holding the readers' lock
//      exclusively.
// A kill at any moment leaves the old set or the new one.
//
// --plan does steps 1 and 2, decides the members and writes their folders
// and lists, builds nothing and prints one shell command per member that
// builds it in its folder. --adopt decides the same members, checks each
// folder's build (set/update/member_check.h) and commits those that pass
// (with the members they replace), naming each that fails (status 1).
#pragma once

#include <string>

struct set_update_options {
  std::string list, marker, name;
  std::string program;  // this wordcat, run to build members
  bool plan = false, adopt = false;
  bool quiet = false, progress = false, bytes = false;
  int jobs = 1;
};

// Runs the update; returns the exit status (0 done, 1 failed or refused).
int set_update_main(const set_update_options &options);

// The console line of a plain build refused because the set NAME is
// there ("%s" twice: the name).
inline constexpr char SET_CLASH_WITH_PLAIN_BUILD[] =
    "\n ERROR -- %s.set/ here is an index set: update it with wordcat --update, or give another "
    "index name: nothing is done";
