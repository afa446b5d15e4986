// A reader's snapshot of a set, read from its catalogue.
#include "set/snapshot.h"

#include "set/catalogue.h"
#include "set/layout.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// A link to a folder counts, since stat follows it; a stat that fails for whatever reason reads as
// no set.
bool set_exists(const std::string &dir, const std::string &name) {
  struct stat info;
  return stat(set_folder(dir, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool set_read_snapshot(const std::string &dir, const std::string &name, set_snapshot &out,
                       std::string &message) {
  out = set_snapshot();
  set_catalogue catalogue;
  if (!catalogue.open(set_file(dir, name, SET_CATALOGUE_FILE), false, message)) return false;
  std::vector<catalogue_member> members;
  std::vector<catalogue_file> dead;
  if (!catalogue.read_members_and_dead(out.generation, members, dead, message)) return false;
  // The index paths are relative to the folder the set lies in, as DIR is
  // given: "NAME.set/m000012/member" under DIR.
  std::string base = name + SET_FOLDER_SUFFIX;
  // One cursor walks DEAD across all members, which needs both lists in ascending member order: a
  // row that came late would be passed over. Rows of a number not among MEMBERS, such as 0, are
  // skipped.
  size_t next_dead = 0;
  for (const catalogue_member &member : members) {
    set_member_view view;
    std::string folder = base + "/" + set_member_folder_name(member.id);
    view.index_path = folder + "/" + SET_MEMBER_INDEX;
    view.label = folder;
    view.documents = member.documents;
    while (next_dead < dead.size() && dead[next_dead].member < member.id) ++next_dead;
    for (; next_dead < dead.size() && dead[next_dead].member == member.id; ++next_dead) {
      const catalogue_file &file = dead[next_dead];
      // A row with first_document 4 and documents 3 adds 4, 5 and 6.
      for (uint32_t d = 0; d < file.documents; ++d) view.dead.push_back(file.first_document + d);
    }
    std::sort(view.dead.begin(), view.dead.end());
    out.members.push_back(std::move(view));
  }
  return true;
}

// Opens the catalogue anew at each call and drops the message, so a failed open and a failed read
// both give -1.
int64_t set_generation_now(const std::string &dir, const std::string &name) {
  set_catalogue catalogue;
  std::string message;
  if (!catalogue.open(set_file(dir, name, SET_CATALOGUE_FILE), false, message)) return -1;
  return catalogue.generation();
}

set_reader_hold::set_reader_hold(const std::string &dir, const std::string &name, bool exclusive) {
  std::string path = set_file(dir, name, SET_READERS_LOCK_FILE);
  // The update makes the file; a reader only opens it.
  fd_ = exclusive ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                  : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The caller goes on without the lock; held() tells it so.
  if (fd_ < 0) return;
  int result;
  // flock waits here, and a signal can end the wait early with EINTR, which is no refusal, so it
  // is tried again.
  do result = flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(fd_);
    // Makes held() false and keeps the destructor from closing the same number twice, when it
    // might already belong to another file.
    fd_ = -1;
  }
}

set_reader_hold::~set_reader_hold() {
  if (fd_ >= 0) ::close(fd_);
}
