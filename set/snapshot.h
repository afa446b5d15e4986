// A reader's view of an index set: the committed members, each a plain
// index, and the documents of theirs that are no longer live.
//
// Set document numbers: the members in the set's order, each member's
// live documents in ascending order of its own numbers, numbered from 1
// (member A with documents 1..5 of which 2 is dead, then member B with
// 1..3: set documents 1..4 are A's 1, 3, 4, 5 and 5..7 are B's 1..3).
//
// A reader holds a set_reader_hold while it reads the snapshot and opens
// the members' files; an update removes replaced members only once it has
// the hold exclusively, so files a reader has open stay readable to it.
// A member's table lists each path as the member's build opened it
// (set_member_path, set/layout.h): set_listed_path gives the path the set's
// list named.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct set_member_view {
  std::string index_path;     // path of the member's index name: files are index_path + ".ALP" etc.
                              // (relative to the folder NAME.set/ lies in, or absolute)
  std::string label;          // the member's name for messages ("NAME.set/m000012")
  uint32_t documents = 0;     // documents of the member's index (its highest document number)
  std::vector<uint32_t> dead; // ascending member document numbers that are no longer live
};

struct set_snapshot {
  int64_t generation = 0;               // grows by one at every committed update
  std::vector<set_member_view> members; // in the set's order
};

// Whether DIR/NAME.set/ exists (a set of that name).
bool set_exists(const std::string &dir, const std::string &name);

// Reads the set's committed state. On failure returns false and MESSAGE names the file and what
// to do (damaged catalogue, locked beyond the busy timeout, missing).
bool set_read_snapshot(const std::string &dir, const std::string &name, set_snapshot &out,
                       std::string &message);

// The committed generation on disk now (-1 when it cannot be read): quarry compares.
int64_t set_generation_now(const std::string &dir, const std::string &name);

// Shared flock on NAME.set/readers.lock from construction to destruction
// (waiting while an update removes members); no lock when the file cannot
// be opened. EXCLUSIVE is the update's side.
class set_reader_hold {
 public:
  set_reader_hold(const std::string &dir, const std::string &name, bool exclusive = false);
  ~set_reader_hold();
  set_reader_hold(const set_reader_hold &) = delete;
  set_reader_hold &operator=(const set_reader_hold &) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
