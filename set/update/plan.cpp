// The update plan of an index set.
#include "set/update/plan.h"

#include "format/index_format.h"

#include <map>
#include <unordered_map>
#include <string_view>

namespace {

// Compares only what stat gives, so a file replaced by a copy with the same size and time still
// counts as changed through its inode.
bool same_text(const catalogue_file &row, const listed_file &file) {
  return row.size == file.size && row.mtime_ns == file.mtime_ns && row.dev == file.dev &&
         row.inode == file.inode;
}

listed_file listed_of(const catalogue_file &row) {
  // Carries the row's known document count along, so that packing a rebuilt file reckons with its
  // real number.
  return {row.path, row.size, row.mtime_ns, row.dev, row.inode, row.documents};
}

// A member at least half as large as the bounds allow takes no part in
// merges of its level.
bool half_full(const catalogue_member &member, const update_bounds &bounds) {
  // Either measure is enough. Doubling the member's side keeps to whole numbers: with a bound of
  // 20000 files, 10000 are half full and 9999 are not.
  return member.files * 2 >= bounds.member_files || member.bytes * 2 >= bounds.member_bytes;
}

// What enters one level: files, and the members they replace.
struct level_input {
  std::vector<listed_file> files;
  std::vector<int64_t> replaces;
  void add(const std::vector<listed_file> &more) { files.insert(files.end(), more.begin(), more.end()); }
};

}  // namespace

namespace {

// Packs FILES in order: START() begins a member, ADD(file) puts a file in
// the current one.
template <class Start, class Add>
void pack(const std::vector<listed_file> &files, const update_bounds &bounds, Start &&start,
          Add &&add) {
  int64_t count = 0, bytes = 0, documents = 0;
  bool any = false;
  for (const listed_file &file : files) {
    // A new text's count is unknown until it is built and is taken as 1, so the document bound
    // holds only for known counts; build_members splits a member that turns out to hold too many.
    int64_t file_documents = file.documents > 0 ? file.documents : 1;
    // A member ends before the file that would overstep a bound. With 100 bytes allowed, sizes 60,
    // 50, 30 give {60} and {50, 30}. A file above the bound gets a member to itself, since
    // whatever follows it oversteps too.
    if (!any || count >= bounds.member_files || bytes + file.size > bounds.member_bytes ||
        documents + file_documents > INDEX_MAX_DOCUMENTS) {
      start();
      any = true;
      count = bytes = documents = 0;
    }
    add(file);
    ++count;
    bytes += file.size;
    documents += file_documents;
  }
}

// How many of the members packing FILES makes are less than half full.
int64_t small_members(const std::vector<listed_file> &files, const update_bounds &bounds) {
  int64_t small = 0, count = 0, bytes = 0;
  // Serves as the START of pack, so it closes the previous member whenever a new one begins. The
  // first call finds count 0 and adds nothing; the last member needs the call after pack.
  auto end_member = [&] {
    if (count > 0 && count * 2 < bounds.member_files && bytes * 2 < bounds.member_bytes) ++small;
    count = bytes = 0;
  };
  pack(files, bounds, end_member, [&](const listed_file &file) {
    ++count;
    bytes += file.size;
  });
  end_member();
  return small;
}

}  // namespace

std::vector<planned_member> pack_members(const std::vector<listed_file> &files,
                                         const update_bounds &bounds, int64_t &next_member) {
  std::vector<planned_member> members;
  // An id is taken only when a member begins, so an empty list uses up none.
  pack(files, bounds, [&] { members.push_back({next_member++, {}}); },
       [&](const listed_file &file) { members.back().files.push_back(file); });
  return members;
}

update_plan plan_update(const catalogue_state &state, const std::vector<listed_file> &listed,
                        const update_bounds &bounds, const std::set<int64_t> &damaged,
                        bool rebuild_all) {
  update_plan plan;
  plan.next_member = state.next_member;
  for (const catalogue_member &member : state.members)
    if (member.id >= plan.next_member) plan.next_member = member.id + 1;

  // Rows by index, so that a set of many files costs few bytes a row.
  std::unordered_map<std::string_view, size_t> live;
  live.reserve(state.files.size());
  for (size_t i = 0; i < state.files.size(); ++i)
    if (state.files[i].live) live[state.files[i].path] = i;

  std::vector<char> dying(state.files.size(), 0), seen(state.files.size(), 0);
  auto die = [&](size_t i) {
    const catalogue_file &row = state.files[i];
    // Member 0 stands for files refused for too many documents. They have no documents in any
    // index, so only their row goes and no member gains dead ones.
    if (row.member == 0) plan.unrefused.push_back(row.path);
    else {
      plan.killed.push_back(row);
      dying[i] = 1;
    }
  };
  std::vector<listed_file> fresh;
  for (const listed_file &file : listed) {
    auto found = live.find(file.path);
    if (found == live.end()) {
      ++plan.files_new;
      fresh.push_back(file);
      fresh.back().documents = 0;
      continue;
    }
    const catalogue_file &row = state.files[found->second];
    seen[found->second] = 1;
    // An unchanged file of member 0 ends here too, so a refused file is not tried again until it
    // changes.
    if (same_text(row, file)) {
      ++plan.files_unchanged;
      continue;
    }
    ++plan.files_changed;
    die(found->second);
    fresh.push_back(file);
    fresh.back().documents = 0;
  }
  for (size_t i = 0; i < state.files.size(); ++i)
    if (state.files[i].live && !seen[i]) {
      ++plan.files_removed;
      die(i);
    }

  // Each member after this update's deaths: its live rows (files are
  // listed only for the members that are rebuilt).
  std::map<int64_t, std::vector<const catalogue_file *>> live_rows;
  std::map<int64_t, int64_t> dead_documents;
  for (size_t i = 0; i < state.files.size(); ++i) {
    const catalogue_file &row = state.files[i];
    if (row.member == 0) continue;
    // Documents dead since earlier updates and those dying now add up; the sum is set against
    // dead_share below.
    if (!row.live || dying[i]) dead_documents[row.member] += row.documents;
    else live_rows[row.member].push_back(&row);
  }
  auto live_files_of = [&](int64_t member) {
    std::vector<listed_file> files;
    for (const catalogue_file *row : live_rows[member]) files.push_back(listed_of(*row));
    return files;
  };

  std::map<int, level_input> input;  // by level
  std::map<int, std::vector<const catalogue_member *>> standing;
  input[0].files = std::move(fresh);
  std::vector<planned_group> rebuilt;
  for (const catalogue_member &member : state.members) {
    // Tested before damage and rebuild_all, because a member without live files leaves nothing to
    // rebuild.
    if (live_rows[member.id].empty()) {
      plan.dropped.push_back(member.id);
      continue;
    }
    if (rebuild_all || damaged.count(member.id)) {
      // Rebuilt as it stands, each on its own (so such builds run side by side).
      planned_group group;
      group.level = member.level;
      group.replaces = {member.id};
      group.members = pack_members(live_files_of(member.id), bounds, plan.next_member);
      rebuilt.push_back(std::move(group));
      continue;
    }
    // With dead_share 0.5 and 100 documents, 51 dead start a rebuild and 50 do not. The live files
    // join the input of the member's level, where they may be packed with others or carried up by
    // a merge.
    if (static_cast<double>(dead_documents[member.id]) > bounds.dead_share * member.documents) {
      input[member.level].add(live_files_of(member.id));
      input[member.level].replaces.push_back(member.id);
      continue;
    }
    standing[member.level].push_back(&member);
  }

  plan.groups = std::move(rebuilt);
  int top = bounds.max_level;
  for (const auto &[level, members] : standing) top = std::max(top, level);
  // Levels go upward because a merge puts its files into the next level's input, which is then
  // judged with them, so one update can merge through several levels.
  for (int level = 0; level <= top; ++level) {
    level_input &in = input[level];
    std::vector<const catalogue_member *> candidates;
    for (const catalogue_member *member : standing[level])
      if (!half_full(*member, bounds)) candidates.push_back(member);
    int64_t small = static_cast<int64_t>(candidates.size());
    small += small_members(in.files, bounds);
    // At least one standing small member is required, or new files alone would climb a level. With
    // a fan of 8, seven small members and input that packs into one more small one are merged.
    if (level < bounds.max_level && !candidates.empty() && small >= bounds.merge_fan) {
      level_input &up = input[level + 1];
      for (const catalogue_member *member : candidates) {
        up.add(live_files_of(member->id));
        up.replaces.push_back(member->id);
      }
      up.add(in.files);
      // Members already being rebuilt at this level go up with their files; whichever group takes
      // the files must also replace them.
      up.replaces.insert(up.replaces.end(), in.replaces.begin(), in.replaces.end());
      continue;
    }
    if (in.files.empty()) continue;
    planned_group group;
    group.level = level;
    group.replaces = in.replaces;
    group.members = pack_members(in.files, bounds, plan.next_member);
    plan.groups.push_back(std::move(group));
  }
  return plan;
}
