// The check of a built member: its index files present and whole and its
// table naming exactly its list, in order. wordcat --update runs it on
// every member it builds and on those --adopt takes in, and on the set's
// members at every update (a member that fails is rebuilt).
//
// State: none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct member_table {
  uint32_t documents = 0;                // the member's documents (its build's count)
  std::vector<uint32_t> first_documents; // per listed file, from its table record
  std::vector<uint32_t> file_documents;  // per listed file
};

// Checks the member index SET_MEMBER_INDEX in FOLDER: no install under way
// or killed, the alphabetic index's entries meeting the binary index's
// size, whole title records, the build's document count at the end of its
// error log, and table records naming MEMBER_PATHS in
// order with their first documents ascending from 1. On failure returns
// false with PROBLEM saying what is wrong.
bool check_member(const std::string &folder, const std::vector<std::string> &member_paths,
                  member_table &out, std::string &problem);

// Whether FOLDER holds the index files of a member at all (its table).
bool member_files_present(const std::string &folder);
