// A set laid out by hand for the set readers' tests: text files of known
// documents, member indexes built by wordcat in the member folders of
// "S.set", its catalogue and a snapshot naming them with the documents
// marked dead, and one plain index "PLAIN" of the live files in set order,
// built beside them.
#pragma once

#include "finder/index_files.h"
#include "set/catalogue.h"
#include "set/layout.h"
#include "set/snapshot.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace set_layout {

constexpr const char MARKER[] = "###";

// The texts the layouts are made of: each a list of documents (a marker
// line between two). "quiet" holds no word wordcat indexes: a document
// without a title record.
inline const std::map<std::string, std::vector<std::string>> &texts() {
  static const std::map<std::string, std::vector<std::string>> all = {
      {"alpha.txt",
       {"Alpha harbour notes\nharbour beacon keel\n", "Second alpha part\nzephyr keel\n"}},
      {"bravo.txt", {"Bravo log\nharbour harbour quay only_bravo\n"}},
      {"charlie.txt",
       {"Charlie first\nbeacon\n", "Charlie second\nharbour zephyr\n",
        "Charlie third\nkeel quay quay\n"}},
      {"quiet.txt", {"a b c\n"}},
      {"delta.txt", {"Delta sheet\nharbour undertow only_delta\n"}},
      {"echo.txt", {"Echo one\nbeacon zephyr harbour\n", "Echo two\nundertow keel\n"}},
      {"foxtrot.txt", {"Foxtrot notes\nyardarm harbour beacon\n"}},
      {"golf.txt", {"Golf\nkeel keel keel harbour\n", "Golf again\nquay\n"}},
  };
  return all;
}

// The text of a file as written: its documents with a marker line between.
inline std::string text_of(const std::vector<std::string> &documents) {
  std::string text;
  for (size_t d = 0; d < documents.size(); d++) {
    if (d > 0) text += std::string(MARKER) + "\n";
    text += documents[d];
  }
  return text;
}

// One listed file of a member: its name and whether its documents are dead.
struct listed {
  listed(const char *file, bool is_dead = false, std::vector<std::string> new_text = {})
      : name(file), dead(is_dead), rewrite(std::move(new_text)) {}
  std::string name;
  bool dead = false;
  std::vector<std::string> rewrite;  // new documents written over the file after this
                                     // member is built (none: left as it is)
};
using member_files = std::vector<listed>;

inline void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline void run_wordcat(const std::string &folder, const std::string &list,
                        const std::string &name) {
  std::string command = "cd '" + folder + "' && '" QUARRY_BINARY_DIR "/wordcat' " + list + " '" +
                        MARKER + "' " + name + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Builds, in DIR, the texts under DIR/texts, one member index per entry of
// MEMBERS in S.set's member folders (its list naming the texts as the
// set's layout lists "texts/NAME", or by absolute path with ABSOLUTE), the
// catalogue S.set/catalogue.db of generation 1 and the snapshot of them
// into SNAPSHOT, and PLAIN over the live files in set order (listed as
// "texts/NAME", or absolute).
inline void build(const std::string &dir, const std::vector<member_files> &members,
                  set_snapshot &snapshot, bool absolute = true) {
  namespace fs = std::filesystem;
  fs::create_directories(dir + "/texts");
  for (const auto &[name, documents] : texts())
    write_file(dir + "/texts/" + name, text_of(documents));
  write_file(dir + "/noise.wds", "");
  std::map<std::string, std::vector<std::string>> now = texts();
  snapshot = {};
  snapshot.generation = 1;
  std::string plain_list;
  catalogue_change change;
  fs::create_directories(dir + "/S.set");
  for (size_t k = 0; k < members.size(); k++) {
    std::string name = set_member_folder_name(static_cast<int64_t>(k + 1));
    std::string folder = dir + "/S.set/" + name;
    fs::create_directories(folder);
    write_file(folder + "/noise.wds", "");
    std::string list;
    set_member_view view;
    view.index_path = "S.set/" + name + "/" + SET_MEMBER_INDEX;
    view.label = "S.set/" + name;
    uint32_t next = 1;
    for (const listed &file : members[k]) {
      std::string listed_path = (absolute ? dir + "/" : std::string()) + "texts/" + file.name;
      list += set_member_path(listed_path) + "\n";
      uint32_t documents = static_cast<uint32_t>(now.at(file.name).size());
      struct stat st {};
      stat((dir + "/texts/" + file.name).c_str(), &st);
      catalogue_file row;
      row.path = listed_path;
      row.size = st.st_size;
      row.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      row.dev = static_cast<int64_t>(st.st_dev);
      row.inode = static_cast<int64_t>(st.st_ino);
      row.member = static_cast<int64_t>(k + 1);
      row.first_document = next;
      row.documents = documents;
      row.live = !file.dead;
      change.added_files.push_back(row);
      for (uint32_t d = 0; d < documents; d++, next++) {
        if (file.dead) view.dead.push_back(next);
      }
      if (!file.dead) plain_list += listed_path + "\n";
    }
    view.documents = next - 1;
    catalogue_member member;
    member.id = static_cast<int64_t>(k + 1);
    member.documents = view.documents;
    member.files = static_cast<int64_t>(members[k].size());
    member.generation = 1;
    change.added_members.push_back(member);
    write_file(folder + "/" + SET_MEMBER_LIST, list);
    run_wordcat(folder, SET_MEMBER_LIST, SET_MEMBER_INDEX);
    for (const listed &file : members[k]) {
      if (file.rewrite.empty()) continue;
      now[file.name] = file.rewrite;
      write_file(dir + "/texts/" + file.name, text_of(file.rewrite));
    }
    snapshot.members.push_back(view);
  }
  change.next_member = static_cast<int64_t>(members.size() + 1);
  change.marker = MARKER;
  set_catalogue catalogue;
  std::string message;
  ASSERT_TRUE(catalogue.open(dir + "/S.set/" + SET_CATALOGUE_FILE, true, message)) << message;
  ASSERT_TRUE(catalogue.commit(change, message)) << message;
  write_file(dir + "/plain.lst", plain_list);
  run_wordcat(dir, "plain.lst", "PLAIN");
}

// The layouts the readers are tried on: dead documents in the first, the
// middle and the last member, a member whose files are all dead, a file
// moved to a later member, a file changed and indexed again, and members
// enough to be looked up side by side.
struct layout_case {
  const char *name;
  std::vector<member_files> members;
};

inline const std::vector<layout_case> &layouts() {
  static const std::vector<layout_case> all = {
      {"one_member", {{{"alpha.txt"}, {"bravo.txt"}, {"charlie.txt"}}}},
      {"dead_in_every_member",
       {{{"alpha.txt"}, {"bravo.txt", true}},
        {{"charlie.txt", true}, {"quiet.txt"}, {"delta.txt"}},
        {{"echo.txt", true}, {"foxtrot.txt"}}}},
      {"a_member_all_dead", {{{"alpha.txt", true}, {"bravo.txt", true}}, {{"charlie.txt"}}}},
      {"moved_between_members",
       {{{"alpha.txt", true}, {"bravo.txt"}}, {{"alpha.txt"}, {"charlie.txt"}}}},
      {"changed_then_indexed_again",
       {{{"golf.txt", true, {"Golf new\nharbour only_new\n"}}, {"delta.txt"}},
        {{"golf.txt"}, {"echo.txt"}}}},
      {"many_members_side_by_side",
       {{{"alpha.txt"}},
        {{"bravo.txt", true}, {"charlie.txt"}, {"quiet.txt", true}},
        {{"delta.txt"}},
        {{"echo.txt"}, {"golf.txt", true}},
        {{"foxtrot.txt"}},
        {{"golf.txt"}}}},
  };
  return all;
}

}  // namespace set_layout
