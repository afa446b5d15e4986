// The update plan of an index set: what one wordcat --update does to the
// set, decided from the catalogue and the stat of every listed file alone
// (no text is read).
//
// Files: a listed file whose live row has the same size, modification
// time, device and inode is unchanged; one with another is changed (its
// old documents die, its text goes into a new member); a listed path
// without a live row is new; a live row whose path is no longer listed is
// removed (its documents die).
//
// Members (bounds in update_bounds): a member holds at most member_files
// files, member_bytes bytes and INDEX_MAX_DOCUMENTS documents, well inside
// one index's limits. After the deaths of this update:
//   - a member without a live file is dropped;
//   - a damaged member (or every member, when the set's build settings:
//     marker, --bytes, noise words, changed) is rebuilt from its live files
//     at its level, each in a group of its own (so they build side by
//     side) and taking no part in merges;
//   - a member more than dead_share of whose documents are dead is rebuilt
//     from its live files at its level: each such rebuild at least halves
//     the member, so a file goes through it a few times at most;
//   - log-structured merging: new and changed files make members of level
//     0; when merge_fan or more members of one level below max_level, none
//     of them half full, stand in the set (counting the ones this update
//     would add), their live files and the new ones are rebuilt together
//     into members of the next level. So a file is rebuilt at most once
//     per level by merges (max_level times), however many updates run.
// The rebuilt files of one kind and level are packed, in the set's order,
// into as few members as the bounds allow; a member of the plan replaces
// the members its group names only together with the rest of its group.
//
// State: none; plan_update is a pure function.
#pragma once

#include "set/catalogue.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct update_bounds {
  int64_t member_files = 20000;
  int64_t member_bytes = int64_t(256) << 20;
  double dead_share = 0.5;
  int merge_fan = 8;
  int max_level = 4;
};

// A listed file as stat saw it.
struct listed_file {
  std::string path;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  int64_t dev = 0;
  int64_t inode = 0;
  uint32_t documents = 0;  // known documents (of a live row), 0 for a new text
};

struct planned_member {
  int64_t id = 0;
  std::vector<listed_file> files;  // in the order of its list
};

// Members that enter the set together, replacing REPLACES.
struct planned_group {
  int level = 0;
  std::vector<int64_t> replaces;
  std::vector<planned_member> members;
};

struct update_plan {
  int64_t files_new = 0, files_changed = 0, files_removed = 0, files_unchanged = 0;
  std::vector<catalogue_file> killed;      // live rows that die (in members that stay or go)
  std::vector<std::string> unrefused;      // paths whose member-0 row goes
  std::vector<int64_t> dropped;            // members without a live file, dropped outright
  std::vector<planned_group> groups;       // new members, in the set's order
  int64_t next_member = 1;                 // after the plan's members
  bool changes() const {
    return !killed.empty() || !unrefused.empty() || !dropped.empty() || !groups.empty();
  }
};

// The plan for the catalogue STATE and the files LISTED (no path twice).
// DAMAGED: members whose files are missing or damaged; REBUILD_ALL: the
// build settings changed, so every member is rebuilt.
update_plan plan_update(const catalogue_state &state, const std::vector<listed_file> &listed,
                        const update_bounds &bounds, const std::set<int64_t> &damaged,
                        bool rebuild_all);

// Packs FILES, in order, into members within BOUNDS (a file of more than
// member_bytes bytes alone), numbering them from NEXT_MEMBER on.
std::vector<planned_member> pack_members(const std::vector<listed_file> &files,
                                         const update_bounds &bounds, int64_t &next_member);
