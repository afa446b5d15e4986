// The catalogue of an index set: which files the set holds, where, and
// whether their documents are still live. It is an SQLite database
// (NAME.set/catalogue.db, set/layout.h) in WAL mode: a commit is atomic
// and survives a killed process, and a reader is never blocked by a writer.
// Only wordcat --update writes it, one update at a time (set_update_lock);
// wordfind and quarry read it through set/snapshot.h.
//
// The schema, written down here once (the columns below, and their SQL in
// SET_CATALOGUE_SCHEMA):
//
// settings      one row per key
//   key         'version'    the schema's version (SET_CATALOGUE_VERSION)
//               'generation' grows by one at every committed update
//               'next_member' the number the next new member gets
//               'marker'     the separator argument the members were built
//                            with; 'bytes' '1' when built with --bytes;
//                            'noise' the noise.wds they were built with
//   value       the key's value, as text
//
// members       one row per member of the committed set
//   id          the member's number: its folder is m%06d (set/layout.h);
//               the set's order is ascending id
//   documents   documents of the member's index (its highest number)
//   files       files its list names
//   bytes       their bytes when it was built
//   level       0: built from new or changed files; L+1: merged from
//               members of level L (set/update/plan.h)
//   generation  the generation whose commit made it part of the set
//   file_sizes  the sizes of its .ALP, .BIN, .TIB and .tbl files when it
//               was checked whole ("%lld %lld %lld %lld"): an update
//               rebuilds a member whose files no longer have them
//
// files         one row per file a member holds, live or dead, and one
//               (member 0) per file the set refuses
//   path        the path as the update's list names it
//   size        bytes, at the update that read it (stat)
//   mtime_ns    modification time in nanoseconds since the epoch
//   dev, inode  its device and inode number
//   member      the member holding it (members.id); 0: a file no member
//               can hold (more documents than one index numbers), kept so
//               that an unchanged one is not read again
//   first_document  its first document number in that member (its table
//               record's number)
//   documents   its documents there: first_document .. +documents-1
//   live        1 while it is the listed path's current text, 0 once the
//               file was changed or removed (its documents are dead)
//   (member, first_document) is unique among members' rows (member-0
//   rows number their files 1, 2, ...); at most one live row per path
//
// State: none beyond the open database of a set_catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

constexpr int SET_CATALOGUE_VERSION = 1;
// The schema above as SQL, run by every writer that opens the catalogue.
inline constexpr char SET_CATALOGUE_SCHEMA[] =
    "CREATE TABLE IF NOT EXISTS settings("
    " key TEXT PRIMARY KEY,"
    " value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS members("
    " id INTEGER PRIMARY KEY,"
    " documents INTEGER NOT NULL,"
    " files INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " generation INTEGER NOT NULL,"
    " file_sizes TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS files("
    " path TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " mtime_ns INTEGER NOT NULL,"
    " dev INTEGER NOT NULL,"
    " inode INTEGER NOT NULL,"
    " member INTEGER NOT NULL,"
    " first_document INTEGER NOT NULL,"
    " documents INTEGER NOT NULL,"
    " live INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS files_place ON files(member, first_document);"
    "CREATE UNIQUE INDEX IF NOT EXISTS files_live_path ON files(path) WHERE live = 1;";
// How long a statement waits for a lock another connection holds.
constexpr int SET_BUSY_TIMEOUT_MS = 5000;

struct catalogue_member {
  int64_t id = 0;
  uint32_t documents = 0;
  int64_t files = 0;
  int64_t bytes = 0;
  int level = 0;
  int64_t generation = 0;
  std::string file_sizes;
};

struct catalogue_file {
  std::string path;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  int64_t dev = 0;
  int64_t inode = 0;
  int64_t member = 0;
  uint32_t first_document = 0;
  uint32_t documents = 0;
  bool live = true;
};

// Everything the catalogue holds, read in one transaction.
struct catalogue_state {
  int64_t generation = 0;
  int64_t next_member = 1;
  std::string marker;
  bool bytes = false;
  std::string noise;
  std::vector<catalogue_member> members;  // ascending id
  std::vector<catalogue_file> files;      // by member, then first_document
};

// One committed update: applied in one transaction that also adds one to
// the generation.
struct catalogue_change {
  std::vector<catalogue_member> added_members;
  std::vector<catalogue_file> added_files;       // rows of new members (and member 0)
  std::vector<catalogue_file> killed;            // rows (member, first_document) now dead
  std::vector<int64_t> dropped_members;          // removed with all their rows
  std::vector<std::string> unrefused;            // member-0 rows of these paths removed
  int64_t next_member = 1;
  std::string marker;
  bool bytes = false;
  std::string noise;
};

class set_catalogue {
 public:
  set_catalogue() = default;
  set_catalogue(const set_catalogue &) = delete;
  set_catalogue &operator=(const set_catalogue &) = delete;
  ~set_catalogue();

  // Opens the catalogue PATH. WRITABLE: creates it (with the schema) when
  // missing and checks it whole (quick_check); else it must exist and is
  // opened read-only. On failure returns false with MESSAGE naming the
  // file and what to do (set_catalogue_message).
  bool open(const std::string &path, bool writable, std::string &message);
  void close();

  // Reads everything (one read transaction).
  bool read(catalogue_state &out, std::string &message);
  // The committed generation (-1 when it cannot be read).
  int64_t generation();
  // Members and the dead rows only, in one read transaction (what a
  // reader needs): DEAD holds the rows with live = 0.
  bool read_members_and_dead(int64_t &generation, std::vector<catalogue_member> &members,
                             std::vector<catalogue_file> &dead, std::string &message);
  // Applies CHANGE in one transaction. False, nothing changed, on failure.
  bool commit(const catalogue_change &change, std::string &message);

  const std::string &path() const { return path_; }

 private:
  bool exec(const char *sql, std::string &message);
  std::string failure(const char *what) const;

  sqlite3 *db_ = nullptr;
  std::string path_;
};

// The message for a catalogue at PATH that failed with SQLite's result
// CODE (and ERROR, its text): damaged, locked beyond the busy timeout, or
// another failure, each saying what to do.
std::string set_catalogue_message(const std::string &path, int code, const std::string &error);

// One update at a time per set: an exclusive flock on
// NAME.set/update.lock (created when missing), taken without waiting.
class set_update_lock {
 public:
  set_update_lock() = default;
  set_update_lock(const set_update_lock &) = delete;
  set_update_lock &operator=(const set_update_lock &) = delete;
  ~set_update_lock();
  // False when another process holds it (BUSY true) or the file cannot be
  // opened (BUSY false, errno set).
  bool take(const std::string &path, bool &busy);

 private:
  int fd_ = -1;
};
