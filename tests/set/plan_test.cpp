// The update plan: which files are new, changed, removed or unchanged,
// which documents die, which members are dropped, rebuilt or merged, and
// how files are packed into members.
#include "set/update/plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// A catalogue built up in a few words: members of level and files, each
// file "path:documents" with the stat (size, mtime) it was cataloged with.
struct fixture_member {
  // Give the ids in ascending order: state_of takes the next member number from the last member it
  // sees.
  int64_t id;
  int level;
  // The order matters, since document numbers are handed out along it.
  std::vector<std::pair<std::string, uint32_t>> files;  // path, documents
  // Empty by default, so that cases without dead files can leave it out. A path named here must
  // also stand in files, or it has no effect.
  std::vector<std::string> dead = {};                   // of those, already dead
};

// Builds the rows as a catalogue would hold them. Documents are numbered from 1 within a member:
// files a with 1 document and b with 2 give a first document 1, b first document 2, and the member
// 3 documents.
catalogue_state state_of(const std::vector<fixture_member> &members) {
  catalogue_state state;
  for (const fixture_member &m : members) {
    catalogue_member member;
    member.id = m.id;
    member.level = m.level;
    uint32_t first = 1;
    for (const auto &[path, documents] : m.files) {
      catalogue_file row;
      row.path = path;
      // Size 100 and mtime 1 must match what list_of gives an unmarked path; otherwise files meant
      // to be unchanged would be planned as changed.
      row.size = 100;
      row.mtime_ns = 1;
      row.member = m.id;
      row.first_document = first;
      row.documents = documents;
      row.live = std::find(m.dead.begin(), m.dead.end(), path) == m.dead.end();
      first += documents;
      // Dead files count in the member's bytes, documents and files alike, as their text is still
      // in the member.
      member.bytes += row.size;
      state.files.push_back(row);
    }
    member.documents = first - 1;
    member.files = static_cast<int64_t>(m.files.size());
    state.members.push_back(member);
    // Overwritten on each pass, so the last member decides; without members the default of
    // catalogue_state stands.
    state.next_member = m.id + 1;
  }
  return state;
}

// The listed files: each "path" unchanged (size 100, mtime 1), "path*"
// changed (mtime 2).
std::vector<listed_file> list_of(const std::vector<std::string> &paths) {
  std::vector<listed_file> files;
  // The path is taken by value because the star is cut off before it is stored. An empty path must
  // not be passed, as back() needs a character.
  for (std::string path : paths) {
    int64_t mtime = 1;
    if (path.back() == '*') {
      path.pop_back();
      mtime = 2;
    }
    // The last number is the count of documents known beforehand, which pack_members weighs; 0 is
    // used where none is known.
    files.push_back({path, 100, mtime, 0, 0, 0});
  }
  return files;
}

std::vector<std::string> numbered(const std::string &stem, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back(stem + std::to_string(i));
  return paths;
}

// What a plan comes to, written compactly: the groups as "level:replaced
// ids:files of each member" ("0:-:a,b|c" is one level-0 group replacing
// nothing with members {a,b} and {c}).
std::string groups_of(const update_plan &plan) {
  // Written as one string so that a case can state its whole outcome. For example, "2:1:a,c" is a
  // level-2 group that replaces member 1 with one new member holding a and c.
  std::string text;
  for (const planned_group &group : plan.groups) {
    if (!text.empty()) text += " ";
    text += std::to_string(group.level) + ":";
    std::string replaced;
    for (int64_t id : group.replaces) replaced += (replaced.empty() ? "" : ",") + std::to_string(id);
    text += (replaced.empty() ? "-" : replaced) + ":";
    for (size_t m = 0; m < group.members.size(); ++m) {
      if (m > 0) text += "|";
      for (size_t f = 0; f < group.members[m].files.size(); ++f)
        text += (f > 0 ? "," : "") + group.members[m].files[f].path;
    }
  }
  return text;
}

std::string killed_of(const update_plan &plan) {
  std::string text;
  for (const catalogue_file &row : plan.killed) text += (text.empty() ? "" : ",") + row.path;
  return text;
}

std::string dropped_of(const update_plan &plan) {
  std::string text;
  for (int64_t id : plan.dropped) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// The four counts and three strings are what the plan must come to. The last two fields are inputs
// with defaults, so most cases end at groups.
struct plan_case {
  const char *what;
  std::vector<fixture_member> members;
  std::vector<std::string> listed;
  int64_t added, changed, removed, unchanged;
  std::string killed, dropped, groups;
  std::set<int64_t> damaged = {};
  bool rebuild_all = false;
};

TEST(UpdatePlan, SequencesOfAddChangeRemoveAndMerge) {
  const std::vector<std::string> seven_small = numbered("s", 7);
  std::vector<fixture_member> seven;
  // Members 1 to 7, each of level 0 with one file of one document: one short of the eight that
  // merge.
  for (int i = 0; i < 7; ++i) seven.push_back({i + 1, 0, {{seven_small[i], 1}}});
  std::vector<std::string> seven_and_new = seven_small;
  seven_and_new.push_back("n");
  // Members 1 to 6 with s0 to s5. The member made for the new file is the seventh, so nothing
  // merges.
  std::vector<fixture_member> six = seven;
  six.pop_back();
  std::vector<std::string> six_and_new(seven_small.begin(), seven_small.begin() + 6);
  six_and_new.push_back("n");

  // In "changed back", member 1 loses 1 of 3 documents and stays, while member 2 loses its last
  // live file and is dropped. In "more than half dead", 3 of 5 documents die, so a and c are
  // rebuilt. A file that is merely rebuilt or merged still counts as unchanged, and its old row is
  // not listed as killed.
  const plan_case cases[] = {
      {"the first update: every file new, one member", {}, {"a", "b", "c"}, 3, 0, 0, 0, "", "",
       "0:-:a,b,c"},
      {"nothing changed: no plan", {{1, 0, {{"a", 1}, {"b", 2}}}}, {"a", "b"}, 0, 0, 0, 2, "", "", ""},
      {"a change kills the old documents, the text goes into a new member",
       {{1, 0, {{"a", 1}, {"b", 2}, {"c", 1}}}}, {"a", "b*", "c"}, 0, 1, 0, 2, "b", "", "0:-:b"},
      {"a removal kills the documents", {{1, 0, {{"a", 2}, {"b", 1}}}}, {"a"}, 0, 0, 1, 1, "b",
       "", ""},
      {"an added file", {{1, 0, {{"a", 1}}}}, {"a", "d"}, 1, 0, 0, 1, "", "", "0:-:d"},
      {"a member without a live file is dropped", {{1, 0, {{"a", 1}}}, {2, 0, {{"b", 1}}}}, {"b"},
       0, 0, 1, 1, "a", "1", ""},
      {"changed back: the file moves from its member to a new one",
       {{1, 0, {{"a", 1}, {"b", 1}, {"x", 1}}, {"b"}}, {2, 0, {{"b", 1}}}}, {"a", "b*", "x"}, 0, 1,
       0, 2, "b", "2", "0:-:b"},
      {"more than half dead: the live rest is rebuilt at its level",
       {{1, 2, {{"a", 1}, {"b", 3}, {"c", 1}}}}, {"a", "c"}, 0, 0, 1, 2, "b", "", "2:1:a,c"},
      {"half dead is not more than half", {{1, 2, {{"a", 1}, {"b", 1}}}}, {"a"}, 0, 0, 1, 1, "b",
       "", ""},
      {"eight small members of a level merge with the new files", seven, seven_and_new, 1, 0, 0,
       7, "", "", "1:1,2,3,4,5,6,7:s0,s1,s2,s3,s4,s5,s6,n"},
      {"seven stay apart", six, six_and_new, 1, 0, 0, 6, "", "", "0:-:n"},
      {"a damaged member is rebuilt from its live files",
       {{1, 0, {{"a", 1}, {"b", 1}}}, {2, 0, {{"c", 1}}}}, {"a", "b", "c"}, 0, 0, 0, 3, "", "",
       "0:1:a,b", {1}},
      {"changed build settings rebuild every member",
       {{1, 0, {{"a", 1}}}, {2, 1, {{"b", 1}}}}, {"a", "b"}, 0, 0, 0, 2, "", "", "0:1:a 1:2:b",
       {}, true},
  };
  for (const plan_case &c : cases) {
    SCOPED_TRACE(c.what);
    update_plan plan = plan_update(state_of(c.members), list_of(c.listed), update_bounds(),
                                   c.damaged, c.rebuild_all);
    EXPECT_EQ(plan.files_new, c.added);
    EXPECT_EQ(plan.files_changed, c.changed);
    EXPECT_EQ(plan.files_removed, c.removed);
    EXPECT_EQ(plan.files_unchanged, c.unchanged);
    EXPECT_EQ(killed_of(plan), c.killed);
    // Dropped lists members that go without a successor; those rebuilt or merged appear in the
    // replaces of their group instead.
    EXPECT_EQ(dropped_of(plan), c.dropped);
    EXPECT_EQ(groups_of(plan), c.groups);
  }
}

TEST(UpdatePlan, NewMembersAreNumberedAfterTheSetsAndMergesClimbLevels) {
  // Seven level-1 members and a level-0 merge that adds the eighth: the
  // merge goes on to level 2 in the same update.
  std::vector<fixture_member> members;
  for (int i = 0; i < 7; ++i) members.push_back({i + 1, 1, {{"l1_" + std::to_string(i), 1}}});
  // Ids 8 to 14 on level 0, after ids 1 to 7 on level 1.
  for (int i = 0; i < 7; ++i) members.push_back({i + 8, 0, {{"l0_" + std::to_string(i), 1}}});
  std::vector<std::string> listed;
  for (const fixture_member &m : members) listed.push_back(m.files[0].first);
  listed.push_back("new");
  catalogue_state state = state_of(members);
  // Far above the highest id, 14, to show that new numbers come from the catalogue's counter and
  // not from the members present.
  state.next_member = 40;
  update_plan plan = plan_update(state, list_of(listed), update_bounds(), {}, false);
  // The new file and seven level-0 members make eight and go to level 1; with the seven members
  // there they make eight again and go to level 2. What remains is one group that replaces all 14
  // members and holds 14 + 1 files. The step between takes no number: the member is 40 and the
  // next one 41.
  ASSERT_EQ(plan.groups.size(), 1u);
  EXPECT_EQ(plan.groups[0].level, 2);
  EXPECT_EQ(plan.groups[0].replaces.size(), 14u);
  EXPECT_EQ(plan.groups[0].members.size(), 1u);
  EXPECT_EQ(plan.groups[0].members[0].files.size(), 15u);
  EXPECT_EQ(plan.groups[0].members[0].id, 40);
  EXPECT_EQ(plan.next_member, 41);
  // At the top level nothing merges any more.
  update_bounds low;
  // With level 1 as the top, the level-0 merge still happens but stops there, so the replaced ids
  // begin with 8 and the level-1 members stay as they are.
  low.max_level = 1;
  plan = plan_update(state, list_of(listed), low, {}, false);
  EXPECT_EQ(groups_of(plan).substr(0, 4), "1:8,");
}

TEST(UpdatePlan, HalfFullMembersTakeNoPartInMerges) {
  update_bounds bounds;
  // Each member below has 2 files, exactly half of 4. There are eight on one level, so they would
  // merge if half full did not already exclude them.
  bounds.member_files = 4;
  std::vector<fixture_member> members;
  for (int i = 0; i < 8; ++i)
    members.push_back({i + 1, 0, {{"a" + std::to_string(i), 1}, {"b" + std::to_string(i), 1}}});
  std::vector<std::string> listed;
  for (const fixture_member &m : members)
    for (const auto &file : m.files) listed.push_back(file.first);
  update_plan plan = plan_update(state_of(members), list_of(listed), bounds, {}, false);
  EXPECT_TRUE(plan.groups.empty());
}

TEST(UpdatePlan, PackingKeepsEveryBound) {
  update_bounds bounds;
  bounds.member_files = 3;
  bounds.member_bytes = 1000;
  std::vector<listed_file> files;
  for (int i = 0; i < 7; ++i) files.push_back({"f" + std::to_string(i), 100, 0, 0, 0, 0});
  files[5].size = 5000;  // alone, being larger than a member may be
  int64_t next = 10;
  std::vector<planned_member> members = pack_members(files, bounds, next);
  // The files are packed in their order: f0 to f2 fill a member by count, f3 and f4 stop because
  // f5 would exceed 1000 bytes, f5 stands alone, and f6 starts the fourth.
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].files.size(), 3u);
  EXPECT_EQ(members[1].files.size(), 2u);
  EXPECT_EQ(members[2].files.size(), 1u);
  EXPECT_EQ(members[2].files[0].path, "f5");
  EXPECT_EQ(members[3].id, 13);
  // The counter is advanced in place by one for each member made: 10 to 13 are used, so 14 is
  // next.
  EXPECT_EQ(next, 14);
  // Known documents count against one index's numbers.
  std::vector<listed_file> large = {{"x", 1, 0, 0, 0, 40000}, {"y", 1, 0, 0, 0, 30000}};
  // 40000 and 30000 documents are 70000 together, more than the 65535 one index can number, so two
  // tiny files still need two members.
  EXPECT_EQ(pack_members(large, update_bounds(), next).size(), 2u);
}

TEST(UpdatePlan, ARefusedFileIsReadAgainOnlyWhenItChanges) {
  catalogue_state state;
  catalogue_file refused;
  refused.path = "huge";
  refused.size = 100;
  refused.mtime_ns = 1;
  // A refused file is a row of member 0 with no documents: it keeps the stat of the refusal but
  // belongs to no member.
  refused.member = 0;
  refused.first_document = 1;
  refused.documents = 0;
  state.files.push_back(refused);
  // The stat equals the row's, so the file is not tried again and counts as unchanged.
  update_plan same = plan_update(state, list_of({"huge"}), update_bounds(), {}, false);
  EXPECT_FALSE(same.changes());
  EXPECT_EQ(same.files_unchanged, 1);
  update_plan changed = plan_update(state, list_of({"huge*"}), update_bounds(), {}, false);
  // A new mtime takes the refusal back and plans the file like a new one, in a member of its own.
  EXPECT_EQ(changed.unrefused, std::vector<std::string>{"huge"});
  EXPECT_EQ(groups_of(changed), "0:-:huge");
  update_plan removed = plan_update(state, {}, update_bounds(), {}, false);
  // Once unlisted, the refusal row has to go too, although there is nothing to build.
  EXPECT_EQ(removed.unrefused, std::vector<std::string>{"huge"});
  EXPECT_TRUE(removed.groups.empty());
}

}  // namespace
