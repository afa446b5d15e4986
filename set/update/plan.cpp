// The update plan of an index set.
#include "set/update/plan.h"

#include "format/index_format.h"

#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

bool same_text(const catalogue_file &row, const listed_file &file) {
  return row.size == file.size && row.mtime_ns == file.mtime_ns && row.dev == file.dev &&
         row.inode == file.inode;
}

listed_file listed_of(const catalogue_file &row) {
  return {row.path, row.size, row.mtime_ns, row.dev, row.inode, row.documents};
}

// A member at least half as large as the bounds allow takes no part in
// merges of its level.
bool half_full(const catalogue_member &member, const update_bounds &bounds) {
  return member.files * 2 >= bounds.member_files || member.bytes * 2 >= bounds.member_bytes;
}

bool half_full(const planned_member &member, const update_bounds &bounds) {
  int64_t bytes = 0;
  for (const listed_file &file : member.files) bytes += file.size;
  return static_cast<int64_t>(member.files.size()) * 2 >= bounds.member_files ||
         bytes * 2 >= bounds.member_bytes;
}

// What enters one level: files, and the members they replace.
struct level_input {
  std::vector<listed_file> files;
  std::vector<int64_t> replaces;
  void add(const std::vector<listed_file> &more) { files.insert(files.end(), more.begin(), more.end()); }
};

}  // namespace

std::vector<planned_member> pack_members(const std::vector<listed_file> &files,
                                         const update_bounds &bounds, int64_t &next_member) {
  std::vector<planned_member> members;
  int64_t bytes = 0, documents = 0;
  for (const listed_file &file : files) {
    int64_t file_documents = file.documents > 0 ? file.documents : 1;
    bool fits = !members.empty() &&
                static_cast<int64_t>(members.back().files.size()) < bounds.member_files &&
                bytes + file.size <= bounds.member_bytes &&
                documents + file_documents <= INDEX_MAX_DOCUMENTS;
    if (!fits) {
      members.push_back({next_member++, {}});
      bytes = documents = 0;
    }
    members.back().files.push_back(file);
    bytes += file.size;
    documents += file_documents;
  }
  return members;
}

update_plan plan_update(const catalogue_state &state, const std::vector<listed_file> &listed,
                        const update_bounds &bounds, const std::set<int64_t> &damaged,
                        bool rebuild_all) {
  update_plan plan;
  plan.next_member = state.next_member;
  for (const catalogue_member &member : state.members)
    if (member.id >= plan.next_member) plan.next_member = member.id + 1;

  std::unordered_map<std::string, const catalogue_file *> live;
  for (const catalogue_file &row : state.files)
    if (row.live) live[row.path] = &row;

  std::unordered_set<const catalogue_file *> dying, seen;
  auto die = [&](const catalogue_file &row) {
    if (row.member == 0) plan.unrefused.push_back(row.path);
    else {
      plan.killed.push_back(row);
      dying.insert(&row);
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
    const catalogue_file &row = *found->second;
    seen.insert(&row);
    if (same_text(row, file)) {
      ++plan.files_unchanged;
      continue;
    }
    ++plan.files_changed;
    die(row);
    fresh.push_back(file);
    fresh.back().documents = 0;
  }
  for (const catalogue_file &row : state.files)
    if (row.live && !seen.count(&row)) {
      ++plan.files_removed;
      die(row);
    }

  // Each member after this update's deaths.
  std::map<int64_t, std::vector<listed_file>> live_files;
  std::map<int64_t, int64_t> dead_documents;
  for (const catalogue_file &row : state.files) {
    if (row.member == 0) continue;
    if (!row.live || dying.count(&row)) dead_documents[row.member] += row.documents;
    else live_files[row.member].push_back(listed_of(row));
  }

  std::map<int, level_input> input;  // by level
  std::map<int, std::vector<const catalogue_member *>> standing;
  input[0].add(fresh);
  std::vector<planned_group> rebuilt;
  for (const catalogue_member &member : state.members) {
    auto &files = live_files[member.id];
    if (files.empty()) {
      plan.dropped.push_back(member.id);
      continue;
    }
    if (rebuild_all || damaged.count(member.id)) {
      // Rebuilt as it stands, each on its own (so such builds run side by side).
      planned_group group;
      group.level = member.level;
      group.replaces = {member.id};
      group.members = pack_members(files, bounds, plan.next_member);
      rebuilt.push_back(std::move(group));
      continue;
    }
    if (static_cast<double>(dead_documents[member.id]) > bounds.dead_share * member.documents) {
      input[member.level].add(files);
      input[member.level].replaces.push_back(member.id);
      continue;
    }
    standing[member.level].push_back(&member);
  }

  plan.groups = std::move(rebuilt);
  int top = bounds.max_level;
  for (const auto &[level, members] : standing) top = std::max(top, level);
  for (int level = 0; level <= top; ++level) {
    level_input &in = input[level];
    int64_t probe = 0;
    std::vector<planned_member> packed = pack_members(in.files, bounds, probe);
    std::vector<const catalogue_member *> candidates;
    for (const catalogue_member *member : standing[level])
      if (!half_full(*member, bounds)) candidates.push_back(member);
    int64_t small = static_cast<int64_t>(candidates.size());
    for (const planned_member &member : packed) small += half_full(member, bounds) ? 0 : 1;
    if (level < bounds.max_level && !candidates.empty() && small >= bounds.merge_fan) {
      level_input &up = input[level + 1];
      for (const catalogue_member *member : candidates) {
        up.add(live_files[member->id]);
        up.replaces.push_back(member->id);
      }
      up.add(in.files);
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
