// wordcat --update, --update --plan and --update --adopt.
#include "set/update/update.h"

#include "format/index_format.h"
#include "set/catalogue.h"
#include "set/layout.h"
#include "set/snapshot.h"
#include "set/update/listing.h"
#include "set/update/member_build.h"
#include "set/update/member_check.h"
#include "set/update/plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

constexpr int FAILED = 1;
constexpr int DONE = 0;
constexpr char NOISE_FILE[] = "noise.wds";

// The console: lines begin with a line feed, as wordcat's always have.
void say(const set_update_options &options, const std::string &text) {
  if (options.quiet) return;
  std::fputs(("\n " + text).c_str(), stdout);
}

// Prints even under quiet, and hands back the exit status so that callers can write return
// refuse(...).
int refuse(const std::string &text) {
  std::fputs(("\n ERROR -- " + text).c_str(), stdout);
  std::fflush(stdout);
  return FAILED;
}

std::string joined(const std::vector<std::string> &paths) {
  std::string text;
  for (const std::string &path : paths) text += (text.empty() ? "" : ", ") + path;
  return text;
}

void report_left_out(const set_update_options &options, const left_out &paths, const char *why) {
  if (paths.count == 0) return;
  say(options, std::to_string(paths.count) + " listed path" + (paths.count == 1 ? "" : "s") +
                   " left out, " + why + " (first: " + joined(paths.first) + ")");
}

// The sizes check_member saw, as the catalogue keeps them.
std::string member_file_sizes(const std::string &folder) {
  index_names names = index_names_of(SET_MEMBER_INDEX, folder + "/");
  std::string sizes;
  // The order is part of the format: the string is stored in the catalogue and later compared as a
  // whole.
  for (const std::string *path : {&names.alp, &names.bin, &names.tib, &names.tbl}) {
    struct stat info;
    // A file that stat cannot reach is noted as -1, so a missing file makes the string differ from
    // the one stored when it was there.
    long long size = stat(path->c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
    sizes += (sizes.empty() ? "" : " ") + std::to_string(size);
  }
  return sizes;
}

// One member of the update: its place, its files, what its build gave.
struct member_work {
  planned_member planned;
  std::string folder;
  member_table table;
  // Set only once check_member has passed; change_of takes no other member into the set.
  bool built = false;
};

struct update_run {
  // A reference, so the options must outlive the run.
  const set_update_options &options;
  std::string set_dir;
  catalogue_state state;
  update_plan plan;
  // Lists, because build_members keeps pointers to the members while it inserts new ones; a list
  // leaves the others where they are.
  std::vector<std::list<member_work>> groups;    // parallel to plan.groups
  // Cleared only by an adoption that leaves out a member; the group's old members then stay in the
  // set.
  std::vector<bool> group_ok;
  std::vector<listed_file> refused;              // more documents than one index numbers
  int64_t vanished = 0;
  // Kept because state.noise is overwritten with the new words before the builds, while an
  // incomplete adoption must still record the old ones.
  std::string old_noise;                         // the noise words the set was built with
  std::vector<std::string> made;                 // folders this update made

  explicit update_run(const set_update_options &o) : options(o) {}

  std::string folder_of(int64_t id) const { return set_dir + "/" + set_member_folder_name(id); }
};

// FILE, found by the plan, has vanished since: the counts say what it
// comes to (a file of the set is removed, a new one was never there).
void count_vanished(update_run &run, const listed_file &file) {
  ++run.vanished;
  for (const catalogue_file &row : run.state.files) {
    if (!row.live || row.path != file.path) continue;
    // FILE carries the stat the plan worked with. Equal to the row, it was counted as unchanged
    // and is only here because its member is rebuilt; otherwise it was counted as changed. That
    // count is taken back and the file becomes a removed one.
    bool same = row.size == file.size && row.mtime_ns == file.mtime_ns && row.dev == file.dev &&
                row.inode == file.inode;
    --(same ? run.plan.files_unchanged : run.plan.files_changed);
    ++run.plan.files_removed;
    return;
  }
  --run.plan.files_new;
}

std::vector<std::string> member_paths(const std::vector<listed_file> &files) {
  std::vector<std::string> paths;
  for (const listed_file &file : files) paths.push_back(set_member_path(file.path));
  return paths;
}

// Removes the member folders of the set folder that the catalogue does
// not name (a killed update's), with the readers' lock held exclusively.
void remove_leftovers(update_run &run) {
  std::error_code error;
  std::vector<fs::path> leftovers;
  for (const fs::directory_entry &entry : fs::directory_iterator(run.set_dir, error)) {
    int64_t number = set_member_number(entry.path().filename().string());
    // A negative number marks an entry that is no member folder, such as the catalogue or a lock
    // file, which must stay.
    if (number < 0) continue;
    bool member = std::any_of(run.state.members.begin(), run.state.members.end(),
                              [&](const catalogue_member &m) { return m.id == number; });
    if (!member) leftovers.push_back(entry.path());
  }
  // Returning here avoids waiting for the readers when there is nothing to remove.
  if (leftovers.empty()) return;
  set_reader_hold hold("", run.options.name, true);
  for (const fs::path &path : leftovers) fs::remove_all(path, error);
}

void remove_members(update_run &run, const std::vector<int64_t> &ids) {
  if (ids.empty()) return;
  // Exclusive, so that no reader holding the lock is still using a folder while it is deleted.
  set_reader_hold hold("", run.options.name, true);
  std::error_code error;
  for (int64_t id : ids) fs::remove_all(run.folder_of(id), error);
}

// Members whose files are no longer those the catalogue saw whole.
std::set<int64_t> damaged_members(const update_run &run) {
  std::set<int64_t> damaged;
  for (const catalogue_member &member : run.state.members)
    if (member_file_sizes(run.folder_of(member.id)) != member.file_sizes) damaged.insert(member.id);
  return damaged;
}

// Builds every member of the plan; false (PROBLEM set) when one cannot be
// built for another reason than those an update handles itself.
bool build_members(update_run &run, std::string &problem) {
  std::vector<member_work *> queue;
  for (size_t g = 0; g < run.plan.groups.size(); ++g) {
    // The plan's files move to the work (the plan keeps its groups' shape).
    for (planned_member &planned : run.plan.groups[g].members) {
      std::string folder = run.folder_of(planned.id);
      // After this the plan's members are hollow; only the group's level and replaces are still
      // good there, and change_of reads the files from run.groups.
      run.groups[g].push_back({std::move(planned), folder, {}, false});
    }
  }
  for (auto &group : run.groups)
    for (member_work &work : group) queue.push_back(&work);
  int jobs = std::max(1, run.options.jobs);
  bool show = run.options.progress && !run.options.quiet && isatty(STDERR_FILENO);
  size_t built = 0, total = queue.size();
  // Works in rounds. A member that passes leaves the queue; one that fails is split, refused or
  // freed of vanished files and goes round again, or ends the update. Every retry has fewer files
  // than before, so the loop comes to an end.
  while (!queue.empty()) {
    for (member_work *work : queue) {
      run.made.push_back(work->folder);
      // Made anew in each round, so that a retried member does not find the output of its failed
      // build.
      if (!prepare_member_folder(work->folder, member_paths(work->planned.files), run.state.noise,
                                 problem))
        return false;
    }
    std::vector<std::string> folders;
    for (member_work *work : queue) folders.push_back(work->folder);
    // A member's own build scales well to four workers; builds of four
    // each side by side beat as many one-worker builds as there are cores
    // (the 70,000 files of bench/set_update.sh at -j 8: 10.0-11.1 against
    // 7.9 ms per MB).
    int concurrent = std::min<int>(std::max(1, jobs / 4), static_cast<int>(folders.size()));
    int each = std::max(1, jobs / concurrent);
    // The count passed in starts over with each round, so it is ignored and built runs on across
    // the rounds.
    std::vector<int> status = run_member_builds(run.options, folders, concurrent, each, [&](size_t) {
      ++built;
      if (show) std::fprintf(stderr, "\rset %s: members built %zu of %zu ", run.options.name.c_str(), built, total);
    });
    for (size_t i = 0; i < queue.size(); ++i) {
      member_work &work = *queue[i];
      std::string why;
      // An exit status of 0 is not enough: the files must also pass the check, which fills the
      // table that change_of needs.
      if (status[i] == 0 &&
          check_member(work.folder, member_paths(work.planned.files), work.table, why)) {
        work.built = true;
        continue;
      }
      if (status[i] == 1 && member_build_had_too_many_documents(work.folder)) {
        // A single file cannot be divided further, so it is refused. Its emptied list keeps the
        // member out of the next round and out of the catalogue.
        if (work.planned.files.size() == 1) {
          run.refused.push_back(work.planned.files.front());
          work.planned.files.clear();
          continue;
        }
        // Split in two: this member keeps the first half, a new one the rest.
        for (auto &group : run.groups)
          for (auto at = group.begin(); at != group.end(); ++at) {
            if (&*at != &work) continue;
            // At least two files are left here, so neither half is empty: five split into 2 and 3.
            size_t half = work.planned.files.size() / 2;
            // The new id comes from the plan's counter, which change_of later commits as
            // next_member, so ids used up by splits are not given out again.
            member_work rest{{run.plan.next_member++, {}}, {}, {}, false};
            rest.planned.files.assign(work.planned.files.begin() + static_cast<long>(half),
                                      work.planned.files.end());
            rest.folder = run.folder_of(rest.planned.id);
            work.planned.files.resize(half);
            // Placed right after its first half, which keeps the files in the set's order. WORK
            // stays valid, since inserting into a list moves no element.
            group.insert(std::next(at), std::move(rest));
            break;
          }
        continue;
      }
      // A listed file that vanished since it was listed: built again without it.
      std::vector<listed_file> kept;
      for (const listed_file &file : work.planned.files) {
        listed_file now;
        bool irregular = false;
        // Only asks whether the path can still be taken. The stat from the plan is what is kept,
        // so a file altered since then shows as changed at the next update.
        if (stat_listed(file.path, now, irregular)) kept.push_back(file);
        else count_vanished(run, file);
      }
      // No file has vanished, so building again would be the same attempt; the whole update is
      // given up.
      if (kept.size() == work.planned.files.size()) {
        problem = "the member " + work.folder + " could not be built (" +
                  (status[i] == 0 ? why + "; " : std::string()) + "see " + work.folder + "/" +
                  SET_MEMBER_CONSOLE + ")";
        return false;
      }
      work.planned.files = std::move(kept);
    }
    // The members still to build: those changed above (pointers are taken
    // anew, the groups may have grown).
    queue.clear();
    for (auto &group : run.groups)
      for (member_work &work : group)
        if (!work.built && !work.planned.files.empty()) queue.push_back(&work);
    // Builds that ended plus those still to run: if three end and one of them has to be split, the
    // display goes on with 3 of 5.
    total = built + queue.size();
  }
  if (show) std::fputs("\n", stderr);
  return true;
}

// --adopt: each planned member's folder as built elsewhere.
void adopt_members(update_run &run, int &status) {
  for (size_t g = 0; g < run.plan.groups.size(); ++g) {
    for (const planned_member &planned : run.plan.groups[g].members) {
      member_work work{planned, run.folder_of(planned.id), {}, false};
      std::string why;
      std::ifstream in(work.folder + "/" + SET_MEMBER_LIST, std::ios::binary);
      std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string expected;
      // Must be put together just as prepare_member_folder writes it, since the two are compared
      // byte for byte.
      for (const std::string &path : member_paths(planned.files)) expected += path + "\n";
      if (!in && list.empty()) why = "its folder or list is missing (run wordcat --update --plan again)";
      else if (list != expected) why = "its list is not the one this update plans (run wordcat --update --plan again)";
      else if (check_member(work.folder, member_paths(planned.files), work.table, why)) work.built = true;
      if (!work.built) {
        std::fputs(("\n ERROR -- member " + work.folder + " left out: " + why).c_str(), stdout);
        status = FAILED;
        // One bad member holds back its whole group, because the old members can only be replaced
        // by all of it together. The other groups are still adopted, though the exit status
        // reports the failure.
        run.group_ok[g] = false;
      }
      run.groups[g].push_back(std::move(work));
    }
  }
}

// The catalogue's change for the members built or adopted.
catalogue_change change_of(update_run &run, bool all_groups) {
  catalogue_change change;
  change.killed = run.plan.killed;
  change.unrefused = run.plan.unrefused;
  change.dropped_members = run.plan.dropped;
  change.next_member = run.plan.next_member;
  // The build settings are the new ones once every member is built with them.
  change.marker = all_groups ? run.options.marker : run.state.marker;
  change.bytes = all_groups ? run.options.bytes : run.state.bytes;
  change.noise = all_groups ? run.state.noise : run.old_noise;
  for (size_t g = 0; g < run.groups.size(); ++g) {
    // Skipping the group also skips its replaces, so the old members stay.
    if (!run.group_ok[g]) continue;
    const planned_group &planned = run.plan.groups[g];
    change.dropped_members.insert(change.dropped_members.end(), planned.replaces.begin(),
                                  planned.replaces.end());
    for (const member_work &work : run.groups[g]) {
      // In a group that is taken, these are members left without files by refusals or vanished
      // files; they have nothing to enter.
      if (!work.built) continue;
      catalogue_member member;
      member.id = work.planned.id;
      member.documents = work.table.documents;
      member.files = static_cast<int64_t>(work.planned.files.size());
      for (const listed_file &file : work.planned.files) member.bytes += file.size;
      member.level = planned.level;
      member.file_sizes = member_file_sizes(work.folder);
      change.added_members.push_back(member);
      // One index serves all three lists, which holds because check_member made sure that the
      // table names the listed files in their order.
      for (size_t i = 0; i < work.planned.files.size(); ++i) {
        const listed_file &file = work.planned.files[i];
        change.added_files.push_back({file.path, file.size, file.mtime_ns, file.dev, file.inode,
                                      member.id, work.table.first_documents[i],
                                      work.table.file_documents[i], true});
      }
    }
  }
  // A refused file has no first document, so that field carries a running number instead. It goes
  // on from the highest in the catalogue: after 1, 2 and 5 the next is 6.
  uint32_t refused_number = 0;
  for (const catalogue_file &row : run.state.files)
    if (row.member == 0) refused_number = std::max(refused_number, row.first_document);
  for (const listed_file &file : run.refused)
    change.added_files.push_back({file.path, file.size, file.mtime_ns, file.dev, file.inode, 0,
                                  ++refused_number, 0, true});
  return change;
}

bool read_noise(std::string &noise) {
  struct stat info;
  if (stat(NOISE_FILE, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream in(NOISE_FILE, std::ios::binary);
  noise.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is normal here; only a read error makes this false. An empty file
  // gives no noise words and is accepted.
  return !in.bad();
}

}  // namespace

int set_update_main(const set_update_options &options) {
  auto started = std::chrono::steady_clock::now();
  const std::string &name = options.name;
  if (name.find('/') != std::string::npos || name.empty())
    return refuse("the set name " + name + " holds a '/' (the set is made in the current folder): nothing is done");
  index_names plain = index_names_of(name);
  struct stat info;
  // lstat, so that even a dangling link of that name counts as a plain index.
  if (lstat(plain.alp.c_str(), &info) == 0)
    return refuse(plain.alp + " here is a plain index of that name: a set " + name +
                  ".set/ cannot stand beside it; remove its files or give another name: nothing is done");
  update_run run(options);
  run.set_dir = set_folder("", name);
  std::string noise;
  if (!read_noise(noise)) return refuse("cant open file noise.wds");
  struct stat list_info;
  if (stat(options.list.c_str(), &list_info) != 0 || S_ISDIR(list_info.st_mode))
    return refuse("can't open list_of_files_file " + options.list + ": nothing is done");

  // Everything before this only reads, so the refusals above leave nothing behind. An existing
  // folder is the usual case of a later update.
  if (mkdir(run.set_dir.c_str(), 0755) != 0 && errno != EEXIST)
    return refuse(run.set_dir + " cannot be made: " + std::strerror(errno));
  // lstat does not follow links, so a link to a folder is refused as well.
  if (lstat(run.set_dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return refuse(run.set_dir + " is no folder: nothing is done");
  set_update_lock lock;
  bool busy = false;
  // Taken before the catalogue is read: the plan rests on that state, and another update must not
  // change it before the commit.
  if (!lock.take(set_file("", name, SET_UPDATE_LOCK_FILE), busy))
    return refuse(busy ? "another wordcat --update is at work on " + run.set_dir + ": nothing is done"
                       : run.set_dir + "/" + SET_UPDATE_LOCK_FILE + " cannot be opened: " + std::strerror(errno));
  set_catalogue catalogue;
  std::string message;
  if (!catalogue.open(set_file("", name, SET_CATALOGUE_FILE), true, message) ||
      !catalogue.read(run.state, message))
    return refuse(message + ": nothing is done");
  // The readers' lock file, for readers to come (made, not locked: a reader
  // may hold it already).
  int readers = open(set_file("", name, SET_READERS_LOCK_FILE).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (readers >= 0) close(readers);
  // An adoption must keep them: the folders prepared by --plan and built since are not yet in the
  // catalogue and would be removed as leftovers.
  if (!options.adopt) remove_leftovers(run);

  listing listed;
  if (!read_listing(options.list, listed))
    return refuse("can't open list_of_files_file " + options.list + ": nothing is done");

  bool settings_changed = run.state.marker != options.marker || run.state.bytes != options.bytes ||
                          run.state.noise != noise;
  // Without members there is nothing to rebuild; the new settings are then just recorded by the
  // commit.
  bool rebuild_all = settings_changed && !run.state.members.empty();
  std::set<int64_t> damaged = damaged_members(run);
  // The order matters: settings_changed is worked out from the old words, these are saved, and
  // only then do the new ones replace them for the builds.
  run.old_noise = run.state.noise;
  run.state.noise = noise;
  run.plan = plan_update(run.state, listed.files, update_bounds(), damaged, rebuild_all);
  // Sized here because build_members and adopt_members fill these by the index of the plan's
  // group.
  run.groups.resize(run.plan.groups.size());
  run.group_ok.assign(run.plan.groups.size(), true);

  report_left_out(options, listed.unusable, "a blank, a control character or a line end in the path");
  report_left_out(options, listed.dot_slash, "a path beginning with ./");
  report_left_out(options, listed.missing, "no such file");
  report_left_out(options, listed.irregular, "no regular file");
  report_left_out(options, listed.twice, "listed twice (taken once)");
  for (int64_t id : damaged)
    say(options, "member " + run.folder_of(id) + " is damaged or missing: it is rebuilt from its live files");

  // Ends before any commit: the folders are prepared and one command a member is printed, and the
  // set changes only when a later --adopt takes the results in.
  if (options.plan) {
    for (const planned_group &group : run.plan.groups)
      for (const planned_member &member : group.members) {
        std::string folder = run.folder_of(member.id);
        if (!prepare_member_folder(folder, member_paths(member.files), noise, message))
          return refuse(message);
        // An absolute path lets the command's cd work from whatever folder it is run in.
        std::string absolute = fs::absolute(folder).lexically_normal().string();
        std::printf("%s\n", member_build_command(options, absolute, 1).c_str());
      }
    std::fflush(stdout);
    return DONE;
  }

  int status = DONE;
  if (options.adopt) {
    // A member left out sets the status but does not stop the update, so what was adopted is still
    // committed below.
    adopt_members(run, status);
  } else if (!build_members(run, message)) {
    std::error_code error;
    // What this update made goes, but the failed build's console stays for
    // reading (the next update removes it).
    for (const std::string &folder : run.made)
      if (message.find(folder + " ") == std::string::npos) fs::remove_all(folder, error);
    return refuse(message + ": the set is left as it was");
  }
  for (const listed_file &file : run.refused)
    say(options, file.path + ": more than " + std::to_string(INDEX_MAX_DOCUMENTS) +
                     " documents, more than one member can number: refused");

  // True also without any group, so an update that builds nothing still records the current
  // settings.
  bool all_groups = std::all_of(run.group_ok.begin(), run.group_ok.end(), [](bool ok) { return ok; });
  catalogue_change change = change_of(run, all_groups);
  // The commit is skipped only when neither the files, the members nor the settings have changed.
  // settings_changed brings in an empty set whose settings are new.
  bool anything = run.plan.changes() || !run.refused.empty() || change.marker != run.state.marker ||
                  settings_changed;
  size_t in_set = run.state.members.size();
  if (anything) {
    // Nothing old is removed before this succeeds. On failure the catalogue still names the old
    // members, whose folders are all in place, and only the new ones are deleted.
    if (!catalogue.commit(change, message)) {
      std::error_code error;
      for (const std::string &folder : run.made) fs::remove_all(folder, error);
      return refuse(message + ": the set is left as it was");
    }
    // Only now does the catalogue no longer name these members, so their folders can go.
    remove_members(run, change.dropped_members);
    // Folders of members that came to nothing (split away, refused, left
    // out of an adoption) were never part of the set.
    std::error_code error;
    for (const std::string &folder : run.made)
      if (std::none_of(change.added_members.begin(), change.added_members.end(),
                       [&](const catalogue_member &m) { return run.folder_of(m.id) == folder; }))
        fs::remove_all(folder, error);
    // The dropped ones include those replaced by groups: 10 members, 1 added and 8 dropped leave
    // 3.
    in_set = in_set + change.added_members.size() - change.dropped_members.size();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const update_plan &plan = run.plan;
  char summary[512];
  // snprintf cuts a line that a very long set name would push past the buffer.
  std::snprintf(summary, sizeof summary,
                "set %s: files %lld new, %lld changed, %lld removed, %lld unchanged; members %zu "
                "built, %zu replaced, %zu in the set; %.1f s",
                name.c_str(), static_cast<long long>(plan.files_new),
                static_cast<long long>(plan.files_changed),
                static_cast<long long>(plan.files_removed),
                static_cast<long long>(plan.files_unchanged), change.added_members.size(),
                change.dropped_members.size(), in_set, seconds);
  say(options, summary);
  if (run.vanished > 0)
    say(options, std::to_string(run.vanished) + " listed file(s) vanished during the update: left out (counted above)");
  // Paths listed twice are not counted, since the file itself was taken once.
  int64_t skipped = listed.unusable.count + listed.dot_slash.count + listed.missing.count +
                    listed.irregular.count;
  if (skipped > 0) say(options, std::to_string(skipped) + " listed path(s) left out (above)");
  // Each line begins with its line feed, so the last one is ended here.
  if (!options.quiet) std::fputs("\n", stdout);
  std::fflush(stdout);
  return status;
}
